#include "backends/linux/XConnection.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace x_connection_test {

// A window of the test's own whose property and structure changes the connection is told of.
class XConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        x = std::make_unique<XConnection>();
        ASSERT_TRUE(x->isConnected());
        xcb_connection_t* c = x->raw();
        window = xcb_generate_id(c);
        // Override-redirect: a window manager takes no part in its moves, so each is told at once.
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 0, 0, 50, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          x->screen()->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        x->flush();
    }

    void TearDown() override {
        if (x && window)
            xcb_destroy_window(x->raw(), window);
        if (x)
            x->flush();
    }

    // One property notice for the window, numbered by the value written.
    void setProperty(std::uint32_t value) {
        xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, window, x->atom("_NOKTO_TEST_COUNT"), XCB_ATOM_CARDINAL,
                            32, 1, &value);
        x->flush();
    }

    void move(std::uint32_t left) {
        const std::uint32_t values[] = {left};
        xcb_configure_window(x->raw(), window, XCB_CONFIG_WINDOW_X, values);
        x->flush();
    }

    // A reply waited for: the events the server sent before it are read in with it.
    void roundTrip() { std::free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr)); }

    // A read of the program's own that looks for nothing in particular: false, always.
    bool readAhead() {
        return x->anyUndispatched([](const xcb_generic_event_t&) { return false; });
    }

    bool isAbout(const xcb_generic_event_t& event) const {
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t&>(event).window == window;
        if (type == XCB_CONFIGURE_NOTIFY)
            return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == window;
        return false;
    }

    std::unique_ptr<XConnection> x;
    xcb_window_t window = 0;
};

TEST_F(XConnectionTest, AListenerIsHandedOnlyTheKindsOfEventItAsksFor) {
    std::vector<std::uint8_t> properties, every;
    const SubscriptionId propertyListener = x->addListener({XCB_PROPERTY_NOTIFY}, [&](const xcb_generic_event_t& e) {
        if (isAbout(e))
            properties.push_back(e.response_type & 0x7F);
    });
    const SubscriptionId everyListener = x->addListener([&](const xcb_generic_event_t& e) {
        if (isAbout(e))
            every.push_back(e.response_type & 0x7F);
    });
    move(10);
    setProperty(1);
    ASSERT_TRUE(test::waitUntil([&] { return every.size() >= 2; }));
    EXPECT_EQ(every, (std::vector<std::uint8_t>{XCB_CONFIGURE_NOTIFY, XCB_PROPERTY_NOTIFY}));
    EXPECT_EQ(properties, (std::vector<std::uint8_t>{XCB_PROPERTY_NOTIFY}));
    x->removeListener(propertyListener);
    x->removeListener(everyListener);
}

TEST_F(XConnectionTest, ListenersAddedOrRemovedDuringADeliveryTakeEffectFromTheirTurnOn) {
    // The first listener, at the first notice, removes itself and the second and adds a fourth: the second is
    // not told of that notice, the third is, and the fourth is told only of the next one.
    std::vector<std::string> told;
    SubscriptionId first = 0, second = 0, fourth = 0;
    const auto telling = [&](std::string name) {
        return [&, name](const xcb_generic_event_t& e) {
            if (isAbout(e))
                told.push_back(name);
        };
    };
    first = x->addListener({XCB_PROPERTY_NOTIFY}, [&](const xcb_generic_event_t& e) {
        if (!isAbout(e))
            return;
        told.push_back("first");
        x->removeListener(first);
        x->removeListener(second);
        fourth = x->addListener({XCB_PROPERTY_NOTIFY}, telling("fourth"));
    });
    second = x->addListener({XCB_PROPERTY_NOTIFY}, telling("second"));
    const SubscriptionId third = x->addListener({XCB_PROPERTY_NOTIFY}, telling("third"));
    setProperty(1);
    ASSERT_TRUE(test::waitUntil([&] { return told.size() >= 2; }));
    setProperty(2);
    ASSERT_TRUE(test::waitUntil([&] { return told.size() >= 4; }));
    EXPECT_EQ(told, (std::vector<std::string>{"first", "third", "third", "fourth"}));
    x->removeListener(third);
    x->removeListener(fourth);
}

TEST_F(XConnectionTest, EveryNameGetsTheServersOwnAtomWhetherAskedAtTheStartOrLater) {
    // A plain connection of the test's own asks for each name alone: the connection's answers, those it
    // asked for together when it opened among them, are the same.
    xcb_connection_t* plain = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(plain), 0);
    for (const std::string name : {"WM_CLASS", "UTF8_STRING", "EDID", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                   "_NET_CLIENT_LIST_STACKING", "_NOKTO_TEST_NAME_ASKED_LATER"}) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            plain, xcb_intern_atom(plain, 0, std::uint16_t(name.size()), name.data()), nullptr);
        ASSERT_NE(reply, nullptr) << name;
        EXPECT_EQ(x->atom(name), reply->atom) << name;
        std::free(reply);
    }
    xcb_disconnect(plain);
}

// Paced, the connection lets its socket be for a while after each read: every notice still comes, in order,
// and once the pacing ends what waited is taken in on the next turn of the event loop.
TEST_F(XConnectionTest, APacedConnectionTakesInEveryNoticeInOrderAndWhatWaitedOnceUnpaced) {
    std::vector<std::uint32_t> seen;
    const SubscriptionId listener = x->addListener({XCB_PROPERTY_NOTIFY}, [&](const xcb_generic_event_t& event) {
        if (isAbout(event))
            seen.push_back(std::uint32_t(seen.size() + 1));
    });
    std::vector<bool> told;
    const SubscriptionId pacing = x->addPacingListener([&](bool paced) { told.push_back(paced); });
    x->setNoticesPaced(true);
    for (std::uint32_t value = 1; value <= 20; ++value)
        setProperty(value);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() >= 20; }));
    // Right after a read the socket rests: this one waits, and the pacing's end takes it in.
    setProperty(21);
    x->setNoticesPaced(false);
    EXPECT_TRUE(test::waitUntil([&] { return seen.size() >= 21; }));
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    x->removePacingListener(pacing);
    x->removeListener(listener);
}

// A quarter-second rest is there to take in at its end what came during it: a read of the program's own well
// into it that finds nothing came ends it, and one that finds a notice leaves it to run.
TEST_F(XConnectionTest, AQuarterSecondRestEndsAtAReadThatFindsNothingCameDuringIt) {
    std::size_t seen = 0;
    const SubscriptionId listener = x->addListener({XCB_PROPERTY_NOTIFY}, [&](const xcb_generic_event_t& event) {
        if (isAbout(event))
            ++seen;
    });
    x->setNoticesPaced(true);
    // The first notice after a quiet spell: a short rest, which a read does not end.
    setProperty(1);
    ASSERT_TRUE(test::waitUntil([&] { return seen == 1; }));
    ASSERT_TRUE(x->resting());
    readAhead();
    EXPECT_TRUE(x->resting());
    // Its end takes in the next notice, and a quarter-second rest begins.
    setProperty(2);
    ASSERT_TRUE(test::waitUntil([&] { return seen == 2; }));
    ASSERT_TRUE(x->resting());
    // A notice came during it: a read takes it in and leaves the rest running.
    setProperty(3);
    roundTrip();
    EXPECT_FALSE(readAhead());
    EXPECT_TRUE(x->resting());
    ASSERT_TRUE(test::waitUntil([&] { return seen == 3 && !x->resting(); }));
    // The next notice wakes the connection at once. Nothing comes during the rest it begins: a read at its
    // start leaves it running (windows coming at a steady pace would each wake the program), and reads later
    // on end it.
    setProperty(4);
    ASSERT_TRUE(test::waitUntil([&] { return seen == 4; }));
    ASSERT_TRUE(x->resting());
    roundTrip();
    readAhead();
    EXPECT_TRUE(x->resting());
    EXPECT_TRUE(test::waitUntil([&] {
        readAhead();
        return !x->resting();
    }));
    x->setNoticesPaced(false);
    x->removeListener(listener);
}

TEST_F(XConnectionTest, NoticesWithoutPauseMakeADesktopBusyUntilAPacedReadFindsItCalm) {
    std::size_t notices = 0;
    const SubscriptionId listener = x->addListener({XCB_PROPERTY_NOTIFY}, [&](const xcb_generic_event_t& event) {
        if (isAbout(event))
            ++notices;
    });
    std::vector<bool> told;
    const SubscriptionId busy = x->addBusyDesktopListener([&](bool isBusy) {
        told.push_back(isBusy);
        x->setNoticesPaced(isBusy); // what the input does with it
    });
    // One notice a wake, each taken in before the next is made: a desktop busy at once.
    for (std::uint32_t value = 1; value <= 40 && told.empty(); ++value) {
        setProperty(value);
        ASSERT_TRUE(test::waitUntil([&] { return notices >= value; }));
    }
    ASSERT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(x->noticesPaced());
    // A notice or two, then none: the paced reads at the rests' ends find it calm again, with nothing to
    // read at the last of them. Until then a rest runs to its end, found quiet or not.
    const std::size_t before = notices;
    setProperty(100);
    ASSERT_TRUE(test::waitUntil([&] { return notices > before || told.size() == 2; }));
    if (told.size() == 1) {
        ASSERT_TRUE(x->resting());
        roundTrip();
        readAhead();
        EXPECT_TRUE(x->resting());
    }
    EXPECT_TRUE(test::waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(x->noticesPaced());
    x->removeBusyDesktopListener(busy);
    x->removeListener(listener);
}

} // namespace x_connection_test
} // namespace
} // namespace nokto
