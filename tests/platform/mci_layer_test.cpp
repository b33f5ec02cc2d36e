// The MCI layer: tokens, resolution through system.ini, routing by alias, notifications, texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/mci_tokens.h"
#include "platform/core/messages.h"
#include "platform/mci_device.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Sends MCI command strings through the layer to a fake driver and checks what reaches it and what
// comes back. SetUp registers a factory for TESTDRV.DRV and writes a file of that name; a test
// then points a key of the MCI section in system.ini at it, and open goes from key to file to
// factory to an EchoDevice. The device writes what it gets into the shared rec, and its
// notifications end up in notices once the message queue is run. Both outlive a test, so SetUp
// empties them.
struct Recorder {
    std::vector<std::string> commands;
    std::vector<std::string> driver_args;
};
// Global because the factory hands each device over to the layer, which leaves a test no device to
// ask.
Recorder rec;

class EchoDevice : public plat::MciDevice {
public:
    MCIERROR command(const plat::MciCommand& c, std::string& reply) override {
        // Verb and arguments are joined with bars, so one string comparison covers the splitting
        // and the order: "from 10 to 20" after play becomes play|from|10|to|20.
        std::string line = c.verb;
        for (const auto& a : c.args) line += "|" + a;
        if (c.notify) line += "|<notify>";
        rec.commands.push_back(line);
        if (c.verb == "info") reply = "Quillon test driver";
        // Leaves before the notification below, so a refused command posts none. The code is one
        // that error_text of this device knows.
        if (c.verb == "bad") return MCIERR_BASE + 250;
        // Posted rather than called, so notices stays empty until the queue is run.
        if (c.notify) plat::post_mci_notify(c.callback, MCI_NOTIFY_SUCCESSFUL, 1);
        return 0;
    }
    std::string error_text(MCIERROR code) const override {
        return code == MCIERR_BASE + 250 ? "the test device refuses that" : "";
    }
};

std::vector<WPARAM> notices;
LRESULT NoticeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == MM_MCINOTIFY) notices.push_back(w);
    return DefWindowProc(h, m, w, l);
}

class MciLayerTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        rec = Recorder{};
        notices.clear();
        // Registered under the bare file name, while the value in system.ini carries a whole path
        // and perhaps arguments after it.
        plat::register_mci_driver_file("TESTDRV.DRV", [](const plat::MciOpenRequest& r, MCIERROR&) {
            rec.driver_args.push_back(r.driver_args);
            return std::make_unique<EchoDevice>();
        });
        driver = windir + "/TESTDRV.DRV";
        // The content does not matter, but the file must exist: open refuses a key whose driver
        // file is missing.
        vtest::write_file(driver, "driver");
        WNDCLASS wc;
        wc.lpfnWndProc = NoticeProc;
        wc.lpszClassName = "notice";
        RegisterClass(&wc);
        hwnd = CreateWindow("notice", "n", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    }
    std::string driver;
    HWND hwnd = 0;
    char reply[256] = {};
};

TEST(MciTokens, BlanksSeparateAndQuotesHoldBlanks) {
    std::vector<std::string> t;
    ASSERT_TRUE(plat::mci_tokenize("load mcidrv \"/home/a b/clip one.mpg\"  notify ", t));
    EXPECT_EQ(t, (std::vector<std::string>{"load", "mcidrv", "/home/a b/clip one.mpg", "notify"}));
    // An unclosed quote is an error, whereas a text of blanks alone is valid and gives no tokens.
    // The vector is shared by the calls, so the last check also shows that no earlier token stays
    // in it.
    EXPECT_FALSE(plat::mci_tokenize("load mcidrv \"unclosed", t));
    ASSERT_TRUE(plat::mci_tokenize("   ", t));
    EXPECT_TRUE(t.empty());
}

TEST_F(MciLayerTest, AKeyWhoseDriverFileExistsOpensAndRoutesByAlias) {
    // A value written DOS-style, with a backslash before the file name, still names the file.
    const std::string value = windir + "\\TESTDRV.DRV CDI/VCD";
    WritePrivateProfileString("MCI", "DODEdevav", value.c_str(), "system.ini");
    ASSERT_EQ(mciSendString("open DODEdevav alias mcidrv ", reply, 256, hwnd), 0u);
    // What follows the file name in the value is handed to the factory, not sent as a command.
    EXPECT_EQ(rec.driver_args, (std::vector<std::string>{"CDI/VCD"}));
    EXPECT_EQ(mciSendString("info mcidrv product", reply, 256, hwnd), 0u);
    EXPECT_STREQ(reply, "Quillon test driver");
    // The alias is found whatever its case.
    EXPECT_EQ(mciSendString("play MCIDRV from 10 to 20 notify ", reply, 256, hwnd), 0u);
    EXPECT_EQ(mciSendString("open DODEdevav alias mcidrv ", reply, 256, hwnd), MCIERR_DUPLICATE_ALIAS);
    EXPECT_EQ(mciSendString("close mcidrv ", reply, 256, hwnd), 0u);
    // After close the alias is free and unknown. This info stops in the layer, which is why the
    // list below holds only one.
    EXPECT_EQ(mciSendString("info mcidrv product", reply, 256, hwnd), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(rec.commands, (std::vector<std::string>{"info|product", "play|from|10|to|20|<notify>", "close"}));
    plat::run_pending();
    EXPECT_EQ(notices, (std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL}));
}

TEST_F(MciLayerTest, AMissingDriverFileOrAnUnknownKeyCannotOpen) {
    WritePrivateProfileString("MCI", "DUZIRadade", (windir + "/gone/TESTDRV.DRV").c_str(), "system.ini");
    // The key is known but its file is not there, which gives another error than a key that
    // system.ini lacks.
    EXPECT_EQ(mciSendString("open DUZIRadade alias mcidrv ", reply, 256, hwnd), MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_EQ(mciSendString("open mpegvideo alias mcidrv ", reply, 256, hwnd), MCIERR_INVALID_DEVICE_NAME);
    vtest::write_file(windir + "/OTHER.DRV", "x");
    WritePrivateProfileString("MCI", "other", (windir + "/OTHER.DRV").c_str(), "system.ini");
    // Here the file exists, but no factory is registered under its name.
    EXPECT_EQ(mciSendString("open other alias mcidrv ", reply, 256, hwnd), MCIERR_CANNOT_LOAD_DRIVER);
}

TEST_F(MciLayerTest, EveryErrorHasATextAndUnknownCodesHaveNone) {
    WritePrivateProfileString("MCI", "t", driver.c_str(), "system.ini");
    ASSERT_EQ(mciSendString("open t alias x", reply, 256, hwnd), 0u);
    // The code is the device's own, so its text has to come from error_text; the codes in the loop
    // below are answered although the device returns an empty text for them.
    const MCIERROR e = mciSendString("bad x", reply, 256, hwnd);
    char text[256];
    ASSERT_TRUE(mciGetErrorString(e, text, sizeof text));
    EXPECT_STREQ(text, "the test device refuses that");
    for (MCIERROR code : {MCIERR_INVALID_DEVICE_NAME, MCIERR_CANNOT_LOAD_DRIVER, MCIERR_UNRECOGNIZED_COMMAND,
                          MCIERR_FILE_NOT_FOUND, MCIERR_NOT_MPEG_STREAM, MCIERR_NO_CLOSING_QUOTE}) {
        EXPECT_TRUE(mciGetErrorString(code, text, sizeof text)) << code;
        EXPECT_GT(std::strlen(text), 10u);
    }
    EXPECT_FALSE(mciGetErrorString(12345, text, sizeof text));
}

TEST_F(MciLayerTest, ARepliesIsCutToItsBuffer) {
    WritePrivateProfileString("MCI", "t", driver.c_str(), "system.ini");
    ASSERT_EQ(mciSendString("open t alias x", reply, 256, hwnd), 0u);
    char small[8];
    // Seven characters and the terminator fill the buffer. A cut reply still counts as success,
    // unlike a cut wsprintf.
    EXPECT_EQ(mciSendString("info x product", small, sizeof small, hwnd), 0u);
    EXPECT_STREQ(small, "Quillon");
}

}  // namespace
