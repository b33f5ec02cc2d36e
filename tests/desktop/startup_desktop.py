"""The panel opens where quillon.ini says (or at 50, 50), Ctrl+X ends the program with 0 and
saves the position, and stale driver keys do not survive a run."""
import sys
import time

from desktop import Player, need_display, xdotool

need_display()
program = sys.argv[1]
failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def quit_with_ctrl_x(player, wid):
    time.sleep(2.5)  # the start-up picture shows for two seconds
    for attempt in range(3):
        # Without a window manager the keyboard goes where the focus is put; the pointer rests on
        # the panel's background as a user's would, and the modifier is held a moment before the
        # letter.
        xdotool("mousemove", "--window", wid, "250", "90", check=False)
        xdotool("windowfocus", "--sync", wid, check=False)
        time.sleep(0.3)
        xdotool("keydown", "ctrl", check=False)
        time.sleep(0.1)
        xdotool("key", "x", check=False)
        time.sleep(0.1)
        xdotool("keyup", "ctrl", check=False)
        try:
            return player.proc.wait(timeout=5)
        except Exception:
            print(f"attempt {attempt + 1}: still running; trace ends with: {player.trace()[-120:]!r}")
    return player.wait()


# A fresh start: (50, 50), the trace, Ctrl+X, the saved position, stale keys gone.
p = Player(program, files={"system.ini": "[MCI]\r\nDODEdevav=/old/TAVEN32.DRV CDI/VCD\r\nDUZIRadade=/old/TAVEN32.DRV\r\n"})
wid = p.window("VCD Vornet")
x, y, w, h = p.geometry(wid)
check("the panel is 442 x 100", (w, h) == (442, 100))
check("the panel opens at (50, 50)", (x, y) == (50, 50))
code = quit_with_ctrl_x(p, wid)
check("Ctrl+X ends the program with exit code 0", code == 0)
check("the trace shows the position", "Control Pannel Initial Position =(50,50)\n" in p.trace())
ini = p.read("quillon.ini")
check("quillon.ini holds the position",
      "[Control Pannel]" in ini and "Initial Position X=50" in ini and "Initial Position Y=50" in ini)
system = p.read("system.ini")
check("stale driver keys are gone", "/old/" not in system and "DODEdevav" not in system)

# A saved position is where the panel opens next time.
p = Player(program, files={"quillon.ini": "[Control Pannel]\r\nInitial Position X=200\r\nInitial Position Y=150\r\n"})
wid = p.window("VCD Vornet")
x, y, w, h = p.geometry(wid)
check("a saved 200, 150 opens the panel there", (x, y) == (200, 150))
check("that run ends with 0 too", quit_with_ctrl_x(p, wid) == 0)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
