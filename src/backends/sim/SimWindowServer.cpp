#include "backends/sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace nokto {

namespace {

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); }

// Straight colour `src` over straight colour `dst`.
Color over(const Color& src, const Color& dst) {
    const double a = clamp01(src.alpha);
    const double outA = a + dst.alpha * (1 - a);
    if (outA <= 0)
        return Color::clear();
    auto channel = [&](double s, double d) { return (s * a + d * dst.alpha * (1 - a)) / outA; };
    return {channel(src.red, dst.red), channel(src.green, dst.green), channel(src.blue, dst.blue), outA};
}

// Straight colour `src` over a premultiplied ARGB pixel.
std::uint32_t overPixel(const Color& src, std::uint32_t dst) {
    const double a = clamp01(src.alpha);
    auto part = [&](int shift) { return double((dst >> shift) & 0xFF) / 255.0; };
    auto mix = [&](double s, int shift) { return s * a + part(shift) * (1 - a); };
    return packArgb(toByte(a + part(24) * (1 - a)), toByte(mix(src.red, 16)), toByte(mix(src.green, 8)),
                    toByte(mix(src.blue, 0)));
}

Color fromPremultiplied(std::uint32_t argb) {
    const double a = double((argb >> 24) & 0xFF) / 255.0;
    if (a <= 0)
        return Color::clear();
    auto part = [&](int shift) { return std::min(1.0, double((argb >> shift) & 0xFF) / 255.0 / a); };
    return {part(16), part(8), part(0), a};
}

bool inRoundedRect(const Rect& rect, double radius, Point p) {
    if (!rect.contains(p))
        return false;
    const double r = std::min(radius, std::min(rect.width, rect.height) / 2);
    if (!(r > 0))
        return true;
    const double cx = std::clamp(p.x, rect.x + r, rect.maxX() - r);
    const double cy = std::clamp(p.y, rect.y + r, rect.maxY() - r);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return dx * dx + dy * dy <= r * r;
}

// The square a corner piece lies in and the centre of its quarter disc; none when the piece is empty.
std::optional<std::pair<Rect, Point>> cornerGeometry(const CornerPiece& piece) {
    const Rect& b = piece.box;
    const double r = piece.radius;
    if (!b.isFinite() || b.isEmpty() || !std::isfinite(r) || !(r > 0))
        return std::nullopt;
    switch (piece.corner) {
    case Corner::bottomLeft:
        return std::pair{Rect{b.minX(), b.minY(), r, r}, Point{b.minX() + r, b.minY() + r}};
    case Corner::bottomRight:
        return std::pair{Rect{b.maxX() - r, b.minY(), r, r}, Point{b.maxX() - r, b.minY() + r}};
    case Corner::topLeft:
        return std::pair{Rect{b.minX(), b.maxY() - r, r, r}, Point{b.minX() + r, b.maxY() - r}};
    case Corner::topRight:
        return std::pair{Rect{b.maxX() - r, b.maxY() - r, r, r}, Point{b.maxX() - r, b.maxY() - r}};
    }
    return std::nullopt;
}

bool inCornerPiece(const CornerPiece& piece, Point p) {
    const auto geometry = cornerGeometry(piece);
    if (!geometry || !geometry->first.contains(p) || (piece.clip && !piece.clip->contains(p)))
        return false;
    const double dx = p.x - geometry->second.x;
    const double dy = p.y - geometry->second.y;
    return dx * dx + dy * dy >= piece.radius * piece.radius;
}

bool inShape(const PanelShape& shape, Point local) {
    for (const Rect& rect : shape.rects) {
        if (rect.contains(local))
            return true;
    }
    for (const CornerPiece& piece : shape.corners) {
        if (inCornerPiece(piece, local))
            return true;
    }
    return false;
}

std::optional<Color> itemColorAt(const DrawItem& item, Point local) {
    if (!item.clip.empty() &&
        std::none_of(item.clip.begin(), item.clip.end(), [&](const Rect& c) { return c.contains(local); }))
        return std::nullopt;
    switch (item.kind) {
    case DrawItem::Kind::fillRect:
        if (inRoundedRect(item.rect, item.cornerRadius, local))
            return item.color;
        return std::nullopt;
    case DrawItem::Kind::strokeRect: {
        const double w = std::max(item.lineWidth, 0.0);
        if (inRoundedRect(item.rect, item.cornerRadius, local) &&
            !inRoundedRect(item.rect.insetBy(w, w), std::max(item.cornerRadius - w, 0.0), local))
            return item.color;
        return std::nullopt;
    }
    case DrawItem::Kind::text:
        return std::nullopt;
    case DrawItem::Kind::image: {
        const Image& image = item.image;
        if (!item.rect.contains(local) || image.width <= 0 || image.height <= 0 ||
            image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
            return std::nullopt;
        const int col = std::clamp(int((local.x - item.rect.x) / item.rect.width * image.width), 0, image.width - 1);
        const int row =
            std::clamp(int((item.rect.maxY() - local.y) / item.rect.height * image.height), 0, image.height - 1);
        return fromPremultiplied(image.pixel(col, row));
    }
    }
    return std::nullopt;
}

std::optional<Color> drawingColorAt(const Drawing& drawing, Point local, bool compositing) {
    Color result = Color::clear();
    for (const DrawItem& item : drawing.items) {
        if (auto color = itemColorAt(item, local))
            result = over(*color, result);
    }
    if (result.alpha <= 0)
        return std::nullopt;
    if (compositing)
        return result;
    // Without a compositor a window has no alpha channel: a pixel drawn mostly clear is not there, the rest
    // shows its colour as blended over black, opaque.
    if (result.alpha < 0.5)
        return std::nullopt;
    return Color{result.red * result.alpha, result.green * result.alpha, result.blue * result.alpha, 1};
}

// The pixels of a picture of `bounds` (one per point, row 0 at the top) whose centres a rectangle holds, so a
// rendered pixel always agrees with a probe at its centre.
struct PixelGrid {
    Rect bounds;
    int width = 0;
    int height = 0;

    struct Range {
        int col0 = 0, col1 = 0, row0 = 0, row1 = 0;
        bool isEmpty() const { return col0 >= col1 || row0 >= row1; }
    };
    int clampIndex(double v, int limit) const { return int(std::clamp(v, 0.0, double(limit))); }
    Range range(const Rect& r) const {
        if (!r.isFinite() || r.isEmpty())
            return {};
        return {clampIndex(std::ceil(r.minX() - bounds.x - 0.5), width),
                clampIndex(std::ceil(r.maxX() - bounds.x - 0.5), width),
                clampIndex(std::floor(bounds.maxY() - r.maxY() - 0.5) + 1, height),
                clampIndex(std::floor(bounds.maxY() - r.minY() - 0.5) + 1, height)};
    }
    Point centre(int col, int row) const { return {bounds.x + col + 0.5, bounds.maxY() - row - 0.5}; }
};

Value boundsValue(const WindowRect& r) {
    return Value(Value::Object{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}

} // namespace

SimWindowServer::SimWindowServer(SimRunLoop& runLoop, const SimScreens& screens, std::function<pid_t()> ownPid)
    : m_runLoop(runLoop), m_screens(screens), m_ownPid(std::move(ownPid)), m_alive(std::make_shared<bool>(true)) {}

SimWindowServer::~SimWindowServer() { *m_alive = false; }

// ---- stacking -------------------------------------------------------------------------------------------

SimWindowServer::EntryKind SimWindowServer::kindOf(std::uint32_t number) const {
    if (m_panelByNumber.count(number))
        return EntryKind::panel;
    if (m_raw.count(number))
        return EntryKind::raw;
    return EntryKind::window;
}

int SimWindowServer::levelOf(std::uint32_t number) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end())
        return m_panels.at(it->second).config.level;
    if (auto it = m_raw.find(number); it != m_raw.end())
        return it->second.layer;
    if (auto it = m_windows.find(number); it != m_windows.end())
        return it->second.spec.layer;
    return 0;
}

void SimWindowServer::unstack(std::uint32_t number) {
    noteChanged();
    std::erase(m_stack, number);
}

void SimWindowServer::stackAt(std::size_t index, std::uint32_t number) {
    noteChanged();
    m_stack.insert(m_stack.begin() + std::ptrdiff_t(std::min(index, m_stack.size())), number);
}

void SimWindowServer::stackAtFront(std::uint32_t number) {
    unstack(number);
    const int level = levelOf(number);
    std::size_t index = 0;
    while (index < m_stack.size() && levelOf(m_stack[index]) <= level)
        ++index;
    stackAt(index, number);
}

void SimWindowServer::stackAtBack(std::uint32_t number) {
    unstack(number);
    const int level = levelOf(number);
    std::size_t index = 0;
    while (index < m_stack.size() && levelOf(m_stack[index]) < level)
        ++index;
    stackAt(index, number);
}

std::vector<std::uint32_t> SimWindowServer::stackingOrder() const {
    return {m_stack.rbegin(), m_stack.rend()};
}

// ---- the window list -------------------------------------------------------------------------------------

Value SimWindowServer::recordOf(std::uint32_t number) const {
    if (auto it = m_raw.find(number); it != m_raw.end())
        return it->second.record;
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end()) {
        const SimPanel& panel = m_panels.at(it->second);
        return Value(Value::Object{
            {WindowKeys::number, number},
            {WindowKeys::ownerPid, static_cast<long long>(m_ownPid ? m_ownPid() : 0)},
            {WindowKeys::ownerName, ownOwnerName},
            {WindowKeys::name, panel.config.title},
            {WindowKeys::layer, panel.config.level},
            {WindowKeys::bounds, boundsValue(toWindowServer(panel.config.frame, m_screens.firstScreenHeight()))},
            {WindowKeys::alpha, alpha(it->second)},
            {WindowKeys::isOnscreen, panel.visible},
        });
    }
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return Value();
    const SimWindowSpec& spec = it->second.spec;
    Value::Object record{
        {WindowKeys::number, number},
        {WindowKeys::ownerPid, static_cast<long long>(spec.pid)},
        {WindowKeys::ownerName, spec.owner},
        {WindowKeys::name, spec.title},
        {WindowKeys::layer, spec.layer},
        {WindowKeys::bounds, boundsValue(spec.bounds)},
        {WindowKeys::alpha, spec.alpha},
        {WindowKeys::isOnscreen, spec.onScreen},
    };
    for (const std::string& key : it->second.erased)
        record.erase(key);
    for (const auto& [key, value] : it->second.overrides)
        record[key] = value;
    return Value(std::move(record));
}

Value SimWindowServer::onScreenWindows() {
    ++m_listReads;
    if (m_listFails)
        return Value();
    Value::Array list;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (auto w = m_windows.find(*it); w != m_windows.end() && !w->second.spec.onScreen)
            continue;
        list.push_back(recordOf(*it));
    }
    return Value(std::move(list));
}

void SimWindowServer::noteChanged() {
    ++m_changes;
    if (m_changesObserver)
        m_changesObserver();
}

std::optional<std::uint64_t> SimWindowServer::changeCount() {
    if (m_listFails || !m_fades.empty())
        return std::nullopt;
    return m_changes;
}

Value SimWindowServer::windowRecord(std::uint32_t windowNumber) {
    ++m_recordReads;
    if (m_listFails)
        return Value();
    Value record = recordOf(windowNumber);
    if (record.isMissing())
        return Value(Value::Array{});
    return Value(Value::Array{std::move(record)});
}

std::optional<WindowImage> SimWindowServer::windowImage(std::uint32_t windowNumber, const WindowRect& area) {
    ++m_captures;
    if (m_captureObserver)
        m_captureObserver(windowNumber);
    if (m_listFails || m_failingCaptures.count(windowNumber) || !area.isFinite() || area.width > 32767 ||
        area.height > 32767)
        return std::nullopt;
    auto it = m_windows.find(windowNumber);
    if (it == m_windows.end())
        return std::nullopt;
    const WindowRect bounds = it->second.spec.bounds;
    if (!intersection(area, bounds))
        return std::nullopt;
    const auto picture = m_pictures.find(windowNumber);
    const std::uint32_t flat = overPixel(it->second.spec.color, 0);
    WindowImage out;
    out.width = int(std::lround(area.width));
    out.height = int(std::lround(area.height));
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
    out.hdr = picture != m_pictures.end() && picture->second.hdr;
    for (int y = 0; y < out.height; ++y) {
        const double localY = std::floor(area.y - bounds.y) + y;
        if (localY < 0 || localY >= bounds.height)
            continue;
        for (int x = 0; x < out.width; ++x) {
            const double localX = std::floor(area.x - bounds.x) + x;
            if (localX < 0 || localX >= bounds.width)
                continue;
            std::uint8_t* target = out.rgba.data() + (std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4;
            if (picture == m_pictures.end()) {
                target[0] = std::uint8_t(flat >> 16);
                target[1] = std::uint8_t(flat >> 8);
                target[2] = std::uint8_t(flat);
                target[3] = std::uint8_t(flat >> 24);
                continue;
            }
            const WindowImage& p = picture->second;
            const int px = int(localX * p.width / bounds.width);
            const int py = int(localY * p.height / bounds.height);
            const std::uint8_t* source = p.rgba.data() + (std::size_t(py) * std::size_t(p.width) + std::size_t(px)) * 4;
            std::copy(source, source + 4, target);
        }
    }
    return out;
}

void SimWindowServer::setWindowPicture(std::uint32_t number, WindowImage picture) {
    m_pictures[number] = std::move(picture);
}

void SimWindowServer::setCaptureFails(std::uint32_t number, bool fails) {
    if (fails)
        m_failingCaptures.insert(number);
    else
        m_failingCaptures.erase(number);
}

// ---- other apps' windows ---------------------------------------------------------------------------------

std::uint32_t SimWindowServer::addWindow(const SimWindowSpec& spec) {
    const std::uint32_t number = m_nextNumber++;
    m_windows.emplace(number, ForeignWindow{spec, {}, {}});
    stackAtFront(number);
    return number;
}

void SimWindowServer::addWindowNumbered(std::uint32_t number, const SimWindowSpec& spec) {
    m_windows.insert_or_assign(number, ForeignWindow{spec, {}, {}});
    stackAtFront(number);
}

const SimWindowSpec* SimWindowServer::window(std::uint32_t number) const {
    auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second.spec;
}

void SimWindowServer::moveWindow(std::uint32_t number, const WindowRect& bounds) {
    noteChanged();
    const auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    const bool moved = !(it->second.spec.bounds == bounds);
    it->second.spec.bounds = bounds;
    if (!moved || !m_ownPid || it->second.spec.pid != m_ownPid())
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, number] {
        if (!alive.expired() && *alive.lock() && m_ownWindowMoved)
            m_ownWindowMoved(number);
    });
}

void SimWindowServer::setWindowAlpha(std::uint32_t number, double alpha) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.alpha = alpha;
}

void SimWindowServer::setWindowColor(std::uint32_t number, Color color) {
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.color = color;
}

void SimWindowServer::setWindowTitle(std::uint32_t number, const std::string& title) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.title = title;
}

void SimWindowServer::setWindowOnScreen(std::uint32_t number, bool onScreen) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.onScreen = onScreen;
}

void SimWindowServer::setWindowPassesClicks(std::uint32_t number, bool passes) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.passesClicks = passes;
}

void SimWindowServer::setWindowLayer(std::uint32_t number, int layer) {
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    it->second.spec.layer = layer;
    stackAtFront(number);
}

void SimWindowServer::raiseWindow(std::uint32_t number) {
    if (m_windows.count(number))
        stackAtFront(number);
}

int SimWindowServer::restackAbove(std::uint32_t number) {
    constexpr int badWindow = 3; // the code the X server gives a window that is gone
    if (!m_windows.count(number))
        return badWindow;
    stackAtFront(number);
    return 0;
}

int SimWindowServer::restackBelow(std::uint32_t number) {
    constexpr int badWindow = 3;
    if (!m_windows.count(number))
        return badWindow;
    stackAtBack(number);
    return 0;
}

void SimWindowServer::lowerWindow(std::uint32_t number) {
    if (m_windows.count(number))
        stackAtBack(number);
}

void SimWindowServer::closeWindow(std::uint32_t number) {
    m_ownWindowLayers.erase(number);
    m_pictures.erase(number);
    m_failingCaptures.erase(number);
    if (m_windows.erase(number) + m_raw.erase(number) > 0)
        unstack(number);
}

void SimWindowServer::closeWindowsOf(pid_t pid) {
    std::vector<std::uint32_t> gone;
    for (const auto& [number, window] : m_windows) {
        if (window.spec.pid == pid)
            gone.push_back(number);
    }
    for (std::uint32_t number : gone)
        closeWindow(number);
}

void SimWindowServer::setWindowField(std::uint32_t number, const std::string& key, const Value& value) {
    noteChanged();
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    it->second.erased.erase(key);
    it->second.overrides[key] = value;
}

void SimWindowServer::eraseWindowField(std::uint32_t number, const std::string& key) {
    noteChanged();
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    it->second.overrides.erase(key);
    it->second.erased.insert(key);
}

std::uint32_t SimWindowServer::addRawRecord(const Value& record, int layer) {
    const std::uint32_t number = m_nextNumber++;
    m_raw.emplace(number, RawRecord{record, layer});
    stackAtFront(number);
    return number;
}

// ---- our panels ------------------------------------------------------------------------------------------

SimPanel* SimWindowServer::panelFor(PanelId id) {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

const SimPanel* SimWindowServer::panel(PanelId id) const {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

SimPanel* SimWindowServer::counted(PanelId id) {
    SimPanel* panel = panelFor(id);
    if (panel) {
        noteChanged();
        ++m_panelCalls;
        ++panel->calls;
    }
    return panel;
}

std::size_t SimWindowServer::panelCallCount(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->calls : 0;
}

void SimWindowServer::resetPanelCallCounts() {
    m_panelCalls = 0;
    for (auto& [id, panel] : m_panels)
        panel.calls = 0;
}

PanelId SimWindowServer::panelForNumber(std::uint32_t number) const {
    auto it = m_panelByNumber.find(number);
    return it == m_panelByNumber.end() ? 0 : it->second;
}

PanelId SimWindowServer::create(const PanelConfig& config) {
    const PanelId id = m_nextPanel++;
    SimPanel panel;
    panel.config = config;
    panel.number = m_nextNumber++;
    panel.calls = 1;
    m_panelByNumber.emplace(panel.number, id);
    m_panels.emplace(id, std::move(panel));
    ++m_panelCalls;
    return id;
}

void SimWindowServer::destroy(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    endFade(id, false);
    unstack(panel->number);
    m_panelByNumber.erase(panel->number);
    if (m_keyPanel == id)
        m_keyPanel.reset();
    m_panels.erase(id);
}

std::uint32_t SimWindowServer::windowNumber(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->number : 0;
}

void SimWindowServer::setFrame(PanelId id, const Rect& frame) {
    if (SimPanel* panel = counted(id))
        panel->config.frame = frame;
}

Rect SimWindowServer::frame(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->config.frame : Rect{};
}

void SimWindowServer::setLevel(PanelId id, int level) {
    SimPanel* panel = counted(id);
    if (!panel || panel->config.level == level)
        return;
    panel->config.level = level;
    if (panel->visible)
        stackAtFront(panel->number);
}

int SimWindowServer::level(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->config.level : 0;
}

void SimWindowServer::setTitle(PanelId id, const std::string& title) {
    if (SimPanel* panel = counted(id))
        panel->config.title = title;
}

void SimWindowServer::setShape(PanelId id, std::optional<PanelShape> shape) {
    if (SimPanel* panel = counted(id))
        panel->shape = std::move(shape);
}

void SimWindowServer::setBackground(PanelId id, Color color) {
    if (SimPanel* panel = counted(id))
        panel->config.background = color;
}

void SimWindowServer::setDrawing(PanelId id, std::optional<Drawing> drawing) {
    if (SimPanel* panel = counted(id))
        panel->drawing = std::move(drawing);
}

void SimWindowServer::setIgnoresMouse(PanelId id, bool ignores) {
    if (SimPanel* panel = counted(id))
        panel->config.ignoresMouse = ignores;
}

void SimWindowServer::endFade(PanelId id, bool reachTarget) {
    auto it = m_fades.find(id);
    if (it == m_fades.end())
        return;
    if (SimPanel* panel = panelFor(id))
        panel->alpha = reachTarget ? it->second.to : alpha(id);
    std::function<void()> completion = std::move(it->second.completion);
    m_fades.erase(it);
    if (completion)
        m_runLoop.post(std::move(completion));
}

void SimWindowServer::setAlpha(PanelId id, double alpha) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    endFade(id, false);
    panel->alpha = clamp01(alpha);
}

double SimWindowServer::alpha(PanelId id) const {
    const SimPanel* p = panel(id);
    if (!p)
        return 0;
    auto it = m_fades.find(id);
    if (it == m_fades.end())
        return p->alpha;
    const Fade& fade = it->second;
    const double progress = std::clamp((m_runLoop.uptime() - fade.start) / fade.duration, 0.0, 1.0);
    return fade.from + (fade.to - fade.from) * progress;
}

void SimWindowServer::animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) {
    SimPanel* panel = counted(id);
    if (!panel) {
        // The completion still runs once, so callers waiting for it are not left hanging.
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    endFade(id, false);
    alpha = clamp01(alpha);
    if (!(seconds > 0) || !std::isfinite(seconds) || !m_compositing) {
        panel->alpha = alpha;
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    const std::uint64_t token = m_nextFadeToken++;
    m_fades[id] = Fade{panel->alpha, alpha, m_runLoop.uptime(), seconds, token, std::move(completion)};
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.postAfter(seconds, [this, alive, id, token] {
        if (alive.expired())
            return;
        auto it = m_fades.find(id);
        if (it == m_fades.end() || it->second.token != token)
            return;
        if (SimPanel* p = panelFor(id))
            p->alpha = it->second.to;
        std::function<void()> done = std::move(it->second.completion);
        m_fades.erase(it);
        if (done)
            done();
    });
}

void SimWindowServer::orderFront(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    panel->visible = true;
    stackAtFront(panel->number);
}

void SimWindowServer::orderOut(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    panel->visible = false;
    unstack(panel->number);
    if (m_keyPanel == id)
        m_keyPanel.reset();
}

void SimWindowServer::orderRelative(PanelId id, PanelOrder order, std::uint32_t target) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    const std::uint32_t number = panel->number;
    if (target == number) {
        if (!panel->visible) {
            panel->visible = true;
            stackAtFront(number);
        }
        return;
    }
    if (target == 0) {
        panel->visible = true;
        if (order == PanelOrder::above)
            stackAtFront(number);
        else
            stackAtBack(number);
        return;
    }
    if (std::find(m_stack.begin(), m_stack.end(), target) == m_stack.end())
        return;
    panel->visible = true;
    unstack(number);
    auto at = std::find(m_stack.begin(), m_stack.end(), target);
    const int own = panel->config.level;
    const int other = levelOf(target);
    if (other < own)
        stackAtBack(number);
    else if (other > own)
        stackAtFront(number);
    else
        stackAt(std::size_t(at - m_stack.begin()) + (order == PanelOrder::above ? 1 : 0), number);
}

bool SimWindowServer::isVisible(PanelId id) const {
    const SimPanel* p = panel(id);
    return p && p->visible;
}

void SimWindowServer::makeKey(PanelId id) {
    SimPanel* panel = counted(id);
    if (panel && panel->config.canBecomeKey)
        m_keyPanel = id;
}

void SimWindowServer::setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) {
    if (SimPanel* panel = counted(id))
        panel->mouseHandler = std::move(handler);
}

void SimWindowServer::placeOwnWindow(std::uint32_t windowNumber, int level) {
    auto it = m_windows.find(windowNumber);
    if (it == m_windows.end())
        return;
    ++m_panelCalls;
    m_ownWindowLayers.emplace(windowNumber, it->second.spec.layer);
    setWindowLayer(windowNumber, level);
}

void SimWindowServer::forgetOwnWindow(std::uint32_t windowNumber) {
    auto it = m_ownWindowLayers.find(windowNumber);
    if (it == m_ownWindowLayers.end())
        return;
    ++m_panelCalls;
    const int layer = it->second;
    m_ownWindowLayers.erase(it);
    setWindowLayer(windowNumber, layer);
}

std::vector<PanelId> SimWindowServer::visiblePanels() const {
    std::vector<PanelId> result;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (PanelId id = panelForNumber(*it))
            result.push_back(id);
    }
    return result;
}

// ---- clicks ----------------------------------------------------------------------------------------------

SimHit SimWindowServer::hitTest(Point p) const {
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        switch (kindOf(*it)) {
        case EntryKind::panel: {
            const PanelId id = m_panelByNumber.at(*it);
            const SimPanel& panel = m_panels.at(id);
            const Rect& f = panel.config.frame;
            if (panel.config.ignoresMouse || !f.contains(p))
                break;
            if (panel.shape && !inShape(*panel.shape, {p.x - f.x, p.y - f.y}))
                break;
            return {SimHit::Kind::panel, id, *it};
        }
        case EntryKind::window: {
            const SimWindowSpec& spec = m_windows.at(*it).spec;
            if (spec.onScreen && !spec.passesClicks && toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
                return {SimHit::Kind::window, 0, *it};
            break;
        }
        case EntryKind::raw:
            break;
        }
    }
    return {};
}

std::optional<std::uint32_t> SimWindowServer::windowNumberAt(WindowPoint point, std::uint32_t below) {
    const Point p = toScreen(point, m_screens.firstScreenHeight());
    bool searching = below == 0;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (!searching) {
            searching = *it == below;
            continue;
        }
        switch (kindOf(*it)) {
        case EntryKind::panel: {
            const SimPanel& panel = m_panels.at(m_panelByNumber.at(*it));
            const Rect& f = panel.config.frame;
            if (!panel.config.ignoresMouse && f.contains(p) &&
                (!panel.shape || inShape(*panel.shape, {p.x - f.x, p.y - f.y})))
                return *it;
            break;
        }
        case EntryKind::window: {
            const SimWindowSpec& spec = m_windows.at(*it).spec;
            if (spec.onScreen && !spec.passesClicks && toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
                return *it;
            break;
        }
        case EntryKind::raw:
            break;
        }
    }
    return 0;
}

void SimWindowServer::deliverMouse(PanelId id, const MouseEvent& event) {
    SimPanel* panel = panelFor(id);
    if (!panel || !panel->mouseHandler)
        return;
    auto handler = panel->mouseHandler;
    handler(event);
}

// ---- the picture -----------------------------------------------------------------------------------------

Rect SimWindowServer::screenRectOf(std::uint32_t number) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end())
        return m_panels.at(it->second).config.frame;
    if (auto it = m_windows.find(number); it != m_windows.end())
        return toScreen(it->second.spec.bounds, m_screens.firstScreenHeight());
    return {};
}

std::optional<Color> SimWindowServer::paintAt(std::uint32_t number, Point p) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end()) {
        const SimPanel& panel = m_panels.at(it->second);
        const Rect& f = panel.config.frame;
        if (!panel.visible || !f.contains(p))
            return std::nullopt;
        const Point local{p.x - f.x, p.y - f.y};
        if (panel.shape && !inShape(*panel.shape, local))
            return std::nullopt;
        std::optional<Color> color =
            panel.drawing ? drawingColorAt(*panel.drawing, local, m_compositing) : panel.config.background;
        if (color)
            color->alpha = clamp01(color->alpha) * shownAlpha(alpha(it->second));
        return color;
    }
    if (auto it = m_windows.find(number); it != m_windows.end()) {
        const SimWindowSpec& spec = it->second.spec;
        if (!spec.onScreen || !toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
            return std::nullopt;
        Color color = spec.color;
        color.alpha = clamp01(color.alpha) * shownAlpha(spec.alpha);
        return color;
    }
    return std::nullopt;
}

bool SimWindowServer::onAnyScreen(Point p) const {
    for (const ScreenInfo& screen : m_screens.screens()) {
        if (screen.frame.contains(p))
            return true;
    }
    return false;
}

Image SimWindowServer::render() const {
    const Rect bounds = m_screens.desktopBounds();
    if (bounds.isEmpty() || !bounds.isFinite())
        return {};
    const PixelGrid grid{bounds, int(std::ceil(bounds.width)), int(std::ceil(bounds.height))};
    Image image(grid.width, grid.height, 0);
    std::vector<std::uint8_t> onScreen(image.pixels.size(), 0);
    const std::uint32_t desktop = overPixel(desktopColor, 0);
    for (const ScreenInfo& screen : m_screens.screens()) {
        const PixelGrid::Range r = grid.range(screen.frame);
        for (int row = r.row0; row < r.row1; ++row) {
            for (int col = r.col0; col < r.col1; ++col) {
                onScreen[std::size_t(row) * std::size_t(grid.width) + std::size_t(col)] = 1;
                image.setPixel(col, row, desktop);
            }
        }
    }
    // Paints `color` over the pixels of `r` that are on a screen and, when given, set in `mask` (a bitmap over
    // the same range). A colour function, when given, picks the colour per pixel.
    auto paint = [&](const PixelGrid::Range& r, const std::vector<std::uint8_t>* mask, const Color& color,
                     const std::function<std::optional<Color>(Point)>& colorAtPoint) {
        const std::uint32_t solid = overPixel(color, 0);
        const bool opaque = !colorAtPoint && clamp01(color.alpha) >= 1;
        const std::size_t maskWidth = std::size_t(r.col1 - r.col0);
        for (int row = r.row0; row < r.row1; ++row) {
            for (int col = r.col0; col < r.col1; ++col) {
                const std::size_t index = std::size_t(row) * std::size_t(grid.width) + std::size_t(col);
                if (!onScreen[index])
                    continue;
                if (mask && !(*mask)[std::size_t(row - r.row0) * maskWidth + std::size_t(col - r.col0)])
                    continue;
                if (opaque) {
                    image.pixels[index] = solid;
                    continue;
                }
                Color c = color;
                if (colorAtPoint) {
                    const std::optional<Color> picked = colorAtPoint(grid.centre(col, row));
                    if (!picked)
                        continue;
                    c = *picked;
                    c.alpha = clamp01(c.alpha) * color.alpha;
                }
                image.pixels[index] = overPixel(c, image.pixels[index]);
            }
        }
    };

    for (std::uint32_t number : m_stack) {
        if (auto w = m_windows.find(number); w != m_windows.end()) {
            const SimWindowSpec& spec = w->second.spec;
            if (!spec.onScreen)
                continue;
            Color color = spec.color;
            color.alpha = clamp01(color.alpha) * shownAlpha(spec.alpha);
            paint(grid.range(toScreen(spec.bounds, m_screens.firstScreenHeight())), nullptr, color, nullptr);
            continue;
        }
        auto p = m_panelByNumber.find(number);
        if (p == m_panelByNumber.end())
            continue;
        const SimPanel& panel = m_panels.at(p->second);
        const Rect f = panel.config.frame;
        const double panelAlpha = shownAlpha(alpha(p->second));
        const PixelGrid::Range box = grid.range(f);
        if (!panel.visible || box.isEmpty() || !(panelAlpha > 0))
            continue;
        std::vector<std::uint8_t> mask;
        if (panel.shape) {
            const std::size_t maskWidth = std::size_t(box.col1 - box.col0);
            mask.assign(maskWidth * std::size_t(box.row1 - box.row0), 0);
            auto mark = [&](const Rect& local, const CornerPiece* piece) {
                const std::optional<Rect> area = intersection(local.offsetBy(f.x, f.y), f);
                if (!area)
                    return;
                const PixelGrid::Range r = grid.range(*area);
                for (int row = r.row0; row < r.row1; ++row) {
                    for (int col = r.col0; col < r.col1; ++col) {
                        if (piece) {
                            const Point c = grid.centre(col, row);
                            if (!inCornerPiece(*piece, {c.x - f.x, c.y - f.y}))
                                continue;
                        }
                        mask[std::size_t(row - box.row0) * maskWidth + std::size_t(col - box.col0)] = 1;
                    }
                }
            };
            for (const Rect& rect : panel.shape->rects)
                mark(rect, nullptr);
            for (const CornerPiece& piece : panel.shape->corners) {
                if (const auto geometry = cornerGeometry(piece))
                    mark(geometry->first, &piece);
            }
        }
        if (panel.drawing) {
            const Drawing& drawing = *panel.drawing;
            paint(box, panel.shape ? &mask : nullptr, Color{0, 0, 0, panelAlpha},
                  [&](Point c) { return drawingColorAt(drawing, {c.x - f.x, c.y - f.y}, m_compositing); });
        } else {
            Color color = panel.config.background;
            color.alpha = clamp01(color.alpha) * panelAlpha;
            paint(box, panel.shape ? &mask : nullptr, color, nullptr);
        }
    }
    return image;
}

Color SimWindowServer::colorAt(Point p) const {
    if (!onAnyScreen(p))
        return Color::clear();
    Color result = desktopColor;
    for (std::uint32_t number : m_stack) {
        if (auto color = paintAt(number, p))
            result = over(*color, result);
    }
    return result;
}

bool SimWindowServer::isBlackAt(Point p) const {
    const Color c = colorAt(p);
    constexpr double tolerance = 0.5 / 255.0;
    return c.alpha > 1 - tolerance && c.red < tolerance && c.green < tolerance && c.blue < tolerance;
}

} // namespace nokto
