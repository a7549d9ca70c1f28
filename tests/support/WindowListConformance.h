#pragma once

// What every window list must do alike, run against each backend. A backend's test instantiates
// `WindowListConformance` with a fixture type that provides:
//   WindowList& windowList();
//   // Maps another process's window of one colour at `bounds` (window-server coordinates, a wish: a window
//   // manager may place it elsewhere) in front of the other windows, and returns its window number.
//   std::uint32_t addClient(const WindowRect& bounds, Color color);
//   pid_t clientPid(std::uint32_t number);
//   void raiseClient(std::uint32_t number);   // as the user would, through the window manager
//   void closeClient(std::uint32_t number);   // the window vanishes
//   bool waitUntil(const std::function<bool()>& done); // runs the backend until `done`
//   void settle();                                      // runs what is already due

#include "platform/WindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace nokto::test {

// The numbers of the listed records among `wanted`, front to back.
inline std::vector<std::uint32_t> listedAmong(const Value& list, const std::vector<std::uint32_t>& wanted) {
    std::vector<std::uint32_t> order;
    const Value::Array* records = list.asArray();
    if (!records)
        return order;
    for (const Value& record : *records) {
        const std::optional<std::int64_t> number = record[WindowKeys::number].asInteger();
        if (number && std::find(wanted.begin(), wanted.end(), std::uint32_t(*number)) != wanted.end())
            order.push_back(std::uint32_t(*number));
    }
    return order;
}

// The bounds of a record, when it has well-formed ones.
inline std::optional<WindowRect> listedBounds(const Value& record) {
    const Value& b = record[WindowKeys::bounds];
    const auto x = b["x"].asDouble();
    const auto y = b["y"].asDouble();
    const auto w = b["width"].asDouble();
    const auto h = b["height"].asDouble();
    if (!x || !y || !w || !h)
        return std::nullopt;
    return WindowRect{*x, *y, *w, *h};
}

template <typename Fixture>
class WindowListConformance : public ::testing::Test {
protected:
    Fixture backend;
};

TYPED_TEST_SUITE_P(WindowListConformance);

TYPED_TEST_P(WindowListConformance, ListsClientsFrontToBackWithPidsAndRectangles) {
    auto& backend = this->backend;
    const std::uint32_t first = backend.addClient({40, 60, 200, 150}, {1, 0, 0, 1});
    const std::uint32_t second = backend.addClient({320, 60, 180, 120}, {0, 1, 0, 1});
    const std::vector<std::uint32_t> both = {first, second};
    ASSERT_TRUE(backend.waitUntil([&] {
        return listedAmong(backend.windowList().onScreenWindows(), both) == std::vector<std::uint32_t>{second, first};
    }));
    const Value list = backend.windowList().onScreenWindows();
    for (const Value& record : *list.asArray()) {
        const auto number = record[WindowKeys::number].asInteger();
        if (!number || (*number != first && *number != second))
            continue;
        SCOPED_TRACE(*number);
        EXPECT_EQ(record[WindowKeys::ownerPid].asInteger(), backend.clientPid(std::uint32_t(*number)));
        const std::optional<WindowRect> bounds = listedBounds(record);
        ASSERT_TRUE(bounds);
        EXPECT_EQ(bounds->size(), (*number == first ? Size{200, 150} : Size{180, 120}));
        EXPECT_EQ(record[WindowKeys::layer].asInteger(), WindowLayers::normal);
        EXPECT_EQ(record[WindowKeys::isOnscreen].asBool(), true);
    }

    backend.raiseClient(first);
    EXPECT_TRUE(backend.waitUntil([&] {
        return listedAmong(backend.windowList().onScreenWindows(), both) == std::vector<std::uint32_t>{first, second};
    }));
}

TYPED_TEST_P(WindowListConformance, OneWindowIsFoundUntilItVanishes) {
    auto& backend = this->backend;
    const std::uint32_t client = backend.addClient({40, 60, 120, 90}, {0, 0, 1, 1});
    ASSERT_TRUE(backend.waitUntil([&] {
        const Value one = backend.windowList().windowRecord(client);
        return one.asArray() && one.asArray()->size() == 1;
    }));
    EXPECT_EQ(backend.windowList().windowRecord(client).at(0)[WindowKeys::number].asInteger(), client);

    backend.closeClient(client);
    EXPECT_TRUE(backend.waitUntil([&] { return backend.windowList().windowRecord(client) == Value(Value::Array{}); }));
    EXPECT_TRUE(listedAmong(backend.windowList().onScreenWindows(), {client}).empty());
    EXPECT_FALSE(backend.windowList().windowImage(client, {40, 60, 120, 90}));
}

// A capture is the rectangle asked for, in the client's own pixels, transparent where it leaves the window.
TYPED_TEST_P(WindowListConformance, WindowImageShowsTheClient) {
    auto& backend = this->backend;
    const std::uint32_t client = backend.addClient({40, 60, 64, 48}, {0, 1, 0, 1});
    const auto rgba = [](const WindowImage& image, int x, int y) {
        const std::uint8_t* p = image.rgba.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<int, 4> green{0, 255, 0, 255};
    std::optional<WindowImage> image;
    ASSERT_TRUE(backend.waitUntil([&] {
        image = backend.windowList().windowImage(client, {48, 68, 32, 24});
        return image && image->width == 32 && image->height == 24 && rgba(*image, 16, 12) == green;
    }));
    EXPECT_TRUE(backend.windowList().captureAllowed());
    EXPECT_FALSE(image->hdr);

    image = backend.windowList().windowImage(client, {30, 60, 20, 10});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 20);
    EXPECT_EQ(rgba(*image, 5, 5), (std::array<int, 4>{0, 0, 0, 0})) << "outside the window";
    EXPECT_EQ(rgba(*image, 15, 5), green);
    EXPECT_FALSE(backend.windowList().windowImage(client, {400, 400, 20, 10})) << "a rectangle that misses the window";
    EXPECT_FALSE(backend.windowList().windowImage(client, {40, 60, 1e9, 1e9})) << "a rectangle no window can show";
}

REGISTER_TYPED_TEST_SUITE_P(WindowListConformance, ListsClientsFrontToBackWithPidsAndRectangles,
                            OneWindowIsFoundUntilItVanishes, WindowImageShowsTheClient);

} // namespace nokto::test
