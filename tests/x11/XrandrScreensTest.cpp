/*
 * Checks what XrandrScreens reads from three sources: an EDID block, a DPMS notice and a live
 * display. The first two tests build raw bytes in memory and pass them to static functions, so
 * they need no X server. The last one needs a display: it has xrandr switch the resolution from
 * outside, waits for the callback and then reads the screens again. Since that changes a display
 * shared with other tests, an object in its scope restores the mode however the test ends.
 */
#include "backends/linux/XrandrScreens.h"
#include "backends/linux/QtRunLoop.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <xcb/dpms.h>
#include <regex>

namespace nokto {
namespace {
namespace xrandr_screens_test {

// A minimal EDID block: the fixed header, a serial number and, when given, a monitor-name descriptor.
std::vector<std::uint8_t> edid(std::uint32_t serial, const char* name) {
    // All other bytes stay zero, including the checksum in byte 127, so the expectations below
    // hold only while the reader does not insist on a valid checksum.
    std::vector<std::uint8_t> block(128, 0);
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(block.data(), header, 8);
    std::memcpy(block.data() + 12, &serial, 4);
    if (name) {
        // Byte 72 starts the second of the four 18-byte descriptors. Type 0xFC marks a monitor
        // name, with its 13 characters of text from offset 5.
        std::uint8_t* descriptor = block.data() + 72;
        descriptor[3] = 0xFC;
        std::memset(descriptor + 5, ' ', 13);
        std::memcpy(descriptor + 5, name, std::min<std::size_t>(13, std::strlen(name)));
        // A shorter name ends with a line feed and is padded with spaces. "DELL U2720Q" has 11
        // characters, so the line feed lands at offset 16 and one space is left at 17. A name of
        // 13 fills the field and has no terminator.
        if (std::strlen(name) < 13)
            descriptor[5 + std::strlen(name)] = 0x0A;
    }
    return block;
}

TEST(XrandrScreensTest, EdidGivesAStableUuidAndTheModelName) {
    const auto a = edid(1234, "DELL U2720Q");
    const EdidIdentity first = XrandrScreens::identityFromEdid(a.data(), a.size());
    ASSERT_TRUE(first.uuid);
    EXPECT_TRUE(std::regex_match(*first.uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(first.name, std::string("DELL U2720Q"));
    EXPECT_EQ(XrandrScreens::identityFromEdid(a.data(), a.size()).uuid, first.uuid);

    // The serial number is the only difference here, so two monitors of one model must still get
    // different identities.
    const auto other = edid(1235, "DELL U2720Q");
    EXPECT_NE(XrandrScreens::identityFromEdid(other.data(), other.size()).uuid, first.uuid);

    const auto unnamed = edid(1, nullptr);
    EXPECT_FALSE(XrandrScreens::identityFromEdid(unnamed.data(), unnamed.size()).name);

    struct Bad {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto broken = a;
    broken[1] = 0;
    // The 100 bytes still hold the header and the whole name descriptor, which ends at byte 90, so
    // only the length can give them away. The empty vector may pass a null pointer, so the size
    // has to be checked before a byte is read.
    for (const Bad& bad : std::vector<Bad>{{"short", std::vector<std::uint8_t>(a.begin(), a.begin() + 100)},
                                           {"bad header", broken},
                                           {"empty", {}}}) {
        const EdidIdentity none = XrandrScreens::identityFromEdid(bad.bytes.data(), bad.bytes.size());
        EXPECT_FALSE(none.uuid) << bad.what;
        EXPECT_FALSE(none.name) << bad.what;
    }
}

// A mode change of the screen, as a display being switched to another resolution, is told to the program
// and read again. The display's own mode is put back afterwards for the tests that follow.
// DPMS 1.2's notice, as the server lays it out: a generic event of the extension, then the time, the power
// level and whether DPMS is on.
TEST(XrandrScreensTest, ADpmsNoticeTellsThePowerAndOnlyANewEnoughServerSendsOne) {
    constexpr std::uint8_t dpms = 150;
    struct Case {
        const char* name;
        std::uint8_t type, extension;
        std::uint16_t eventType, level;
        std::uint8_t enabled;
        std::optional<bool> asleep;
    };
    // 0x80 is the bit X sets on events that came through SendEvent, and the type has to be
    // recognised with it too. An empty result means "not a power notice", which differs from
    // false, "the displays are on".
    const Case cases[] = {
        {"on", XCB_GE_GENERIC, dpms, 0, XCB_DPMS_DPMS_MODE_ON, 1, false},
        {"off", XCB_GE_GENERIC, dpms, 0, XCB_DPMS_DPMS_MODE_OFF, 1, true},
        {"standby", XCB_GE_GENERIC | 0x80, dpms, 0, XCB_DPMS_DPMS_MODE_STANDBY, 1, true},
        {"dpms turned off keeps the displays on", XCB_GE_GENERIC, dpms, 0, XCB_DPMS_DPMS_MODE_OFF, 0, false},
        {"another extension's", XCB_GE_GENERIC, dpms + 1, 0, XCB_DPMS_DPMS_MODE_OFF, 1, std::nullopt},
        {"another event of DPMS", XCB_GE_GENERIC, dpms, 1, XCB_DPMS_DPMS_MODE_OFF, 1, std::nullopt},
        {"not a generic event", XCB_PROPERTY_NOTIFY, dpms, 0, XCB_DPMS_DPMS_MODE_OFF, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // xcb_generic_event_t takes 36 bytes, the 32 of the wire and the full sequence number xcb
        // adds, so the copy below fills it completely.
        std::uint8_t wire[36] = {};
        wire[0] = c.type;
        wire[1] = c.extension;
        std::memcpy(wire + 8, &c.eventType, 2);
        std::memcpy(wire + 16, &c.level, 2);
        wire[18] = c.enabled;
        xcb_generic_event_t event;
        std::memcpy(&event, wire, sizeof event);
        EXPECT_EQ(XrandrScreens::powerInNotice(event, dpms), c.asleep) << c.name;
    }
    EXPECT_FALSE(XrandrScreens::powerNoticesOffered(1, 1));
    EXPECT_TRUE(XrandrScreens::powerNoticesOffered(1, 2));
    // 2.0 has a smaller minor number than 1.2, so comparing the minor alone would fail here.
    EXPECT_TRUE(XrandrScreens::powerNoticesOffered(2, 0));
}

TEST(XrandrScreensTest, AResolutionChangeIsToldAndReadAgain) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    XConnection x;
    ASSERT_TRUE(x.isConnected());
    QtRunLoop loop;
    XrandrScreens screens(x, loop);
    const std::vector<ScreenInfo> before = screens.screens();
    ASSERT_EQ(before.size(), 1u);
    if (before.front().frame.width < 1024 || before.front().frame.height < 768)
        GTEST_SKIP() << "the display is smaller than the test's mode";
    int told = 0;
    screens.onScreensChanged([&] { ++told; });

    const std::string original = std::to_string(int(before.front().frame.width)) + "x" +
                                 std::to_string(int(before.front().frame.height));
    // Declared before the first xrandr call, because a failed ASSERT returns from the test at once
    // and the destructor still has to run. It is also destroyed before `told` and `screens`, so a
    // notice caused by the restoring finds both alive.
    struct PutBack {
        std::string mode;
        ~PutBack() { test::run({"xrandr", "--output", "screen", "--mode", mode}); }
    } putBack{original};
    // A 63.50 MHz clock over 1328 x 798 total pixels gives about 59.9 Hz. The mode has to be
    // defined, then added to the output, before it can be selected.
    ASSERT_EQ(test::run({"xrandr", "--newmode", "nokto1024x768", "63.50", "1024", "1072", "1176", "1328", "768",
                         "771", "775", "798", "-hsync", "+vsync"}),
              0);
    ASSERT_EQ(test::run({"xrandr", "--addmode", "screen", "nokto1024x768"}), 0);
    ASSERT_EQ(test::run({"xrandr", "--output", "screen", "--mode", "nokto1024x768"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return told > 0; }));
    ASSERT_EQ(screens.screens().size(), 1u);
    EXPECT_EQ(screens.screens().front().frame.width, 1024);
    EXPECT_EQ(screens.screens().front().frame.height, 768);
}

} // namespace
} // anonymous namespace
} // namespace nokto
