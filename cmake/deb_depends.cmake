# Run by cpack after the package's files are staged (CPACK_PRE_BUILD_SCRIPTS): the package's
# Depends and Recommends from what its programs and modules link (dpkg-shlibdeps). The modules
# loaded on demand (CPACK_VORNET_RECOMMENDED_MODULES) bring their libraries as Recommends: without
# them the program plays, and says in one line what it misses when the module is asked for.
cmake_policy(VERSION 3.20)
find_program(SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(stage ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB_RECURSE programs LIST_DIRECTORIES false ${stage}/usr/bin/*)
file(GLOB_RECURSE modules LIST_DIRECTORIES false ${stage}/*.so)
set(depends_args)
set(recommends_args)
foreach(f IN LISTS programs modules)
  get_filename_component(name ${f} NAME)
  if(name IN_LIST CPACK_VORNET_RECOMMENDED_MODULES)
    list(APPEND recommends_args -e${f})
  else()
    list(APPEND depends_args -e${f})
  endif()
endforeach()
# dpkg-shlibdeps wants a debian/control where it runs; a scratch folder beside the stage.
set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${scratch}/debian)
file(WRITE ${scratch}/debian/control "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${SHLIBDEPS} -O --ignore-missing-info
          -dDepends ${depends_args} -dRecommends ${recommends_args}
  WORKING_DIRECTORY ${scratch}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${scratch})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${err}")
endif()
set(depends "")
set(recommends "")
if(out MATCHES "shlibs:Depends=([^\n]*)")
  set(depends "${CMAKE_MATCH_1}")
endif()
if(out MATCHES "shlibs:Recommends=([^\n]*)")
  set(recommends "${CMAKE_MATCH_1}")
endif()
if(CPACK_VORNET_EXTRA_DEPENDS)
  set(depends "${CPACK_VORNET_EXTRA_DEPENDS}, ${depends}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
