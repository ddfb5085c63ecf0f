#include <gmock/gmock.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/windowfixture.h"
#include "ui/mouseevents.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// The window's real input, sent with xdotool, routed by the UI manager to
// widgets that write down what reaches them.

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Log = std::vector<std::string>;

// A widget that logs "id event" for each event it hears and takes those
// named in `handles`.
class RecordingWidget : public UIWidget
{
public:
    RecordingWidget(Log& log, std::set<std::string> handles) : m_log(log), m_handles(std::move(handles)) {}

    void onHoverChange(bool hovered) override { note(hovered ? "hover" : "unhover"); }
    bool onDragEnter(const Point&) override { return note("drag-enter"); }
    bool onDragLeave(const UIWidgetPtr& dropped, const Point&) override
    {
        return note("drag-leave " + (dropped ? dropped->getId() : "none"));
    }
    bool onDragMove(const Point&, const Point&) override { return note("drag-move"); }
    bool onDrop(const UIWidgetPtr& dragged, const Point&) override { return note("drop " + dragged->getId()); }
    bool onKeyText(const std::string& text) override { return note("text " + text); }
    bool onKeyDown(Fw::Key key, int) override { return note("down " + std::to_string(key)); }
    bool onKeyPress(Fw::Key key, int, int) override { return note("press " + std::to_string(key)); }
    bool onKeyUp(Fw::Key key, int) override { return note("up " + std::to_string(key)); }
    // The base detects double clicks; one it consumes is no press.
    bool onMousePress(const Point& point, Fw::MouseButton button) override
    {
        if (UIWidget::onMousePress(point, button))
            return true;
        return note("mouse-press " + std::to_string(button));
    }
    bool onMouseRelease(const Point&, Fw::MouseButton button) override
    {
        return note("mouse-release " + std::to_string(button));
    }
    bool onMouseMove(const Point&, const Point&) override { return m_logMoves && note("move"); }
    bool onMouseWheel(const Point&, Fw::MouseWheelDirection direction) override
    {
        return note("wheel " + std::to_string(direction));
    }
    bool onClick(const Point&) override { return note("click"); }
    bool onDoubleClick(const Point&) override { return note("double-click"); }

    bool m_logMoves{false};

private:
    // The event's first word decides whether it is taken.
    bool note(const std::string& event)
    {
        m_log.push_back(getId() + " " + event);
        return m_handles.count(event.substr(0, event.find(' '))) != 0;
    }

    Log& m_log;
    std::set<std::string> m_handles;
};

class UIInputTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_ui.init();
        g_ui.resize(window().getSize());
        // The sentinel key of settle() stays out of the widgets' way.
        window().setOnInputEvent([this](const InputEvent& event) {
            m_events.push_back(event);
            if (event.keyCode != Fw::KeyF12)
                g_ui.inputEvent(event);
        });
        // The pointer starts outside every widget.
        moveTo(Point(500, 400));
    }
    void TearDown() override
    {
        if (!hasWindow()) {
            WindowTest::TearDown();
            return;
        }
        g_ui.terminate();
        pumpUntil([] { return true; });
        WindowTest::TearDown();
    }

    std::shared_ptr<RecordingWidget> add(const UIWidgetPtr& parent, const std::string& id, const Rect& rect,
                                         std::set<std::string> handles = {})
    {
        auto widget = std::make_shared<RecordingWidget>(m_log, std::move(handles));
        widget->setId(id);
        widget->setRect(rect);
        parent->addChild(widget);
        return widget;
    }

    const UIWidgetPtr& root() { return g_ui.getRootWidget(); }

    // Sends the commands and waits until the window delivered what they caused.
    void send(const std::vector<std::string>& commands)
    {
        xdotool(commands);
        settle();
        pumpUntil([] { return true; });
    }
    // xdotool waits for a move to where the pointer already is until it
    // gives up; what the tree's changes queued runs all the same.
    void moveTo(const Point& point)
    {
        if (window().getMousePosition() == point) {
            pumpUntil([] { return true; });
            return;
        }
        send({"mousemove", "--window", windowId(), "--sync", std::to_string(point.x), std::to_string(point.y)});
    }
    void click(const Point& point, const std::string& button = "1")
    {
        moveTo(point);
        send({"click", button});
    }

    Log m_log;
};

TEST_F(UIInputTest, APressReachesTheWidgetsUnderItTopmostFirstAndAReleaseOverThePressedOneClicksIt)
{
    struct Case
    {
        const char* name;
        bool topPhantom;
        bool topDisabled;
        std::set<std::string> topHandles;
        Log expected;
    };
    const Case cases[] = {
        // The panel hears what the top widget does not take; the bottom
        // sibling under it is never asked.
        {"plain", false, false, {}, {"top mouse-press 1", "panel mouse-press 1", "top mouse-release 1",
                                     "panel mouse-release 1", "top click"}},
        {"taken", false, false, {"mouse-press", "mouse-release"}, {"top mouse-press 1", "top mouse-release 1", "top click"}},
        // A phantom widget hears the press but lets the one below it take
        // the click.
        {"phantom", true, false, {}, {"top mouse-press 1", "bottom mouse-press 1", "panel mouse-press 1",
                                      "bottom mouse-release 1", "top mouse-release 1", "panel mouse-release 1",
                                      "bottom click"}},
        // A disabled widget is no target: the press goes to what lies under
        // it, and nothing is pressed.
        {"disabled", false, true, {}, {"bottom mouse-press 1", "panel mouse-press 1", "bottom mouse-release 1",
                                       "panel mouse-release 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = add(root(), "panel", Rect(20, 20, 200, 150));
        auto bottom = add(panel, "bottom", Rect(40, 40, 100, 60));
        auto top = add(panel, "top", Rect(60, 50, 100, 60), c.topHandles);
        top->setPhantom(c.topPhantom);
        top->setEnabled(!c.topDisabled);
        moveTo(Point(80, 70));
        m_log.clear();
        send({"click", "1"});
        EXPECT_THAT(m_log, ElementsAreArray(c.expected));
        EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
        EXPECT_FALSE(top->isPressed());
        EXPECT_FALSE(bottom->isPressed());
        panel->destroy();
    }
}

TEST_F(UIInputTest, APressFocusesTheChainAndKeysClimbItFromTheDeepestFocusedWidget)
{
    auto panel = add(root(), "panel", Rect(20, 20, 200, 150));
    auto field = add(panel, "field", Rect(30, 30, 80, 20), {"press"});
    auto other = add(panel, "other", Rect(30, 80, 80, 20));
    auto side = add(root(), "side", Rect(300, 20, 80, 80));
    click(Point(40, 35));
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(panel->isFocused());
    EXPECT_FALSE(other->isFocused());
    EXPECT_FALSE(side->isFocused());
    EXPECT_EQ(field->getLastFocusReason(), Fw::MouseFocusReason);

    m_log.clear();
    send({"key", "a"});
    // The field takes the press; the rest climb to the panel.
    EXPECT_THAT(m_log, ElementsAre("field down 65", "panel down 65", "field press 65", "field text a",
                                   "panel text a", "field up 65", "panel up 65"));

    // A disabled focused child is passed over: its parent decides.
    field->setEnabled(false);
    m_log.clear();
    send({"key", "b"});
    EXPECT_THAT(m_log, ElementsAre("panel down 66", "panel press 66", "panel text b", "panel up 66"));

    // A keyboard grab starts the walk at the grabbing widget alone.
    other->grabKeyboard();
    EXPECT_TRUE(g_ui.isKeyboardGrabbed());
    m_log.clear();
    send({"key", "c"});
    EXPECT_THAT(m_log, ElementsAre("other down 67", "other press 67", "other text c", "other up 67"));
    panel->ungrabKeyboard();
    EXPECT_TRUE(g_ui.isKeyboardGrabbed()) << "only the grabbing widget lets go";
    other->destroy();
    EXPECT_FALSE(g_ui.isKeyboardGrabbed()) << "a destroyed receiver gives the keyboard back to the root";
}

TEST_F(UIInputTest, KeyRepeatsSoonerThanAWidgetsDelayAreNotItsOwn)
{
    auto field = add(root(), "field", Rect(30, 30, 80, 20), {"press"});
    field->focus();
    field->setAutoRepeatDelay(500);
    InputEvent event;
    event.type = Fw::KeyPressInputEvent;
    event.keyCode = Fw::KeyA;
    for (int ticks : {0, 30, 499, 500, 900}) {
        event.autoRepeatTicks = ticks;
        g_ui.inputEvent(event);
    }
    EXPECT_THAT(m_log, ElementsAre("field press 65", "field press 65", "field press 65"));
}

TEST_F(UIInputTest, HoverFollowsThePointerToTheTopmostEnabledWidget)
{
    auto bottom = add(root(), "bottom", Rect(20, 20, 100, 100));
    auto top = add(root(), "top", Rect(60, 60, 100, 100));
    moveTo(Point(30, 30));
    moveTo(Point(80, 80));
    EXPECT_TRUE(top->isHovered());
    EXPECT_FALSE(bottom->isHovered());
    EXPECT_EQ(g_ui.getHoveredWidget(), top);
    EXPECT_EQ(root()->getHoveredChild(), top);
    EXPECT_TRUE(root()->isHovered(true));
    EXPECT_FALSE(root()->isHovered());
    EXPECT_FALSE(top->isChildHovered());

    // Hiding the widget under the pointer hands the hover down next turn.
    top->hide();
    EXPECT_TRUE(pumpUntil([&] { return bottom->isHovered(); }));
    moveTo(Point(500, 400));
    EXPECT_THAT(m_log, ElementsAre("bottom hover", "bottom unhover", "top hover", "top unhover", "bottom hover",
                                   "bottom unhover"));
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
}

TEST_F(UIInputTest, TwoQuickPressesAreADoubleClickAndAThirdStartsANewPair)
{
    auto button = add(root(), "button", Rect(20, 20, 100, 40));
    moveTo(Point(50, 30));
    m_log.clear();
    send({"click", "--repeat", "3", "--delay", "40", "1"});
    EXPECT_THAT(m_log, ElementsAre("button mouse-press 1", "button mouse-release 1", "button click",
                                   "button double-click", "button mouse-press 1", "button mouse-release 1",
                                   "button click", "button mouse-press 1", "button mouse-release 1",
                                   "button click"));

    // Other buttons count no clicks.
    m_log.clear();
    send({"click", "--repeat", "2", "--delay", "40", "3"});
    EXPECT_THAT(m_log, ElementsAre("button mouse-press 2", "button mouse-release 2", "button mouse-press 2",
                                   "button mouse-release 2"));

    // A double click that is taken consumes its press and keeps the pair
    // going: the third press is a double click again.
    button->destroy();
    auto taker = add(root(), "taker", Rect(20, 20, 100, 40), {"double-click"});
    pumpUntil([] { return true; });
    m_log.clear();
    send({"click", "--repeat", "3", "--delay", "40", "1"});
    EXPECT_THAT(m_log, ElementsAre("taker mouse-press 1", "taker mouse-release 1", "taker click",
                                   "taker double-click", "taker mouse-release 1", "taker click",
                                   "taker double-click", "taker mouse-release 1", "taker click"));
}

TEST_F(UIInputTest, ADragStartsFourPixelsFromThePressAndADropEndsItWithoutAClick)
{
    struct Case
    {
        const char* name;
        int dx;
        int dy;
        bool drags;
    };
    // 3 by 2 is about 3.6 pixels.
    for (const Case& c : {Case{"short", 3, 2, false}, Case{"straight", 4, 0, true}, Case{"diagonal", 3, 3, true}}) {
        SCOPED_TRACE(c.name);
        auto item = add(root(), "item", Rect(20, 20, 60, 60), {"drag-enter"});
        item->setDraggable(true);
        moveTo(Point(40, 40));
        send({"mousedown", "1"});
        send({"mousemove_relative", "--sync", std::to_string(c.dx), std::to_string(c.dy)});
        EXPECT_EQ(item->isDragging(), c.drags);
        EXPECT_EQ(g_ui.getDraggingWidget() == item, c.drags);
        send({"mouseup", "1"});
        EXPECT_FALSE(item->isDragging());
        item->destroy();
        m_log.clear();
    }

    auto item = add(root(), "item", Rect(20, 20, 60, 60), {"drag-enter", "drag-leave"});
    item->setDraggable(true);
    auto bin = add(root(), "bin", Rect(200, 20, 60, 60), {"drop"});
    auto binLid = add(bin, "lid", Rect(200, 20, 60, 20));
    moveTo(Point(40, 40));
    send({"mousedown", "1"});
    m_log.clear();
    send({"mousemove", "--window", windowId(), "--sync", "210", "30"});
    send({"mouseup", "1"});
    // The drop is offered to the innermost widget under the pointer first.
    EXPECT_THAT(m_log, ElementsAre("item drag-enter", "item unhover", "lid hover", "item drag-move",
                                   "lid drop item", "bin drop item", "item drag-leave bin"));
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_FALSE(item->isPressed());
}

TEST_F(UIInputTest, AReleaseAwayFromThePressedWidgetClicksNothing)
{
    auto button = add(root(), "button", Rect(20, 20, 60, 40));
    auto beside = add(root(), "beside", Rect(100, 20, 60, 40));
    moveTo(Point(30, 30));
    send({"mousedown", "1"});
    EXPECT_TRUE(button->isPressed());
    moveTo(Point(110, 30));
    send({"mouseup", "1"});
    EXPECT_THAT(m_log, ElementsAre("button hover", "button mouse-press 1", "button unhover", "beside hover",
                                   "button mouse-release 1", "beside mouse-release 1"));
    EXPECT_FALSE(button->isPressed());
}

TEST_F(UIInputTest, AWidgetDestroyedWhilePressedOrDraggedHearsNoClickAndLetsGo)
{
    // At the origin, where the manager's bookkeeping releases a destroyed widget.
    auto button = add(root(), "button", Rect(0, 0, 40, 40));
    sendMouseEvent(Fw::MousePressInputEvent, Point(5, 5));
    EXPECT_EQ(g_ui.getPressedWidget(), button);
    button->destroy();
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);

    auto item = add(root(), "item", Rect(0, 0, 40, 40), {"drag-enter"});
    item->setDraggable(true);
    sendMouseEvent(Fw::MousePressInputEvent, Point(5, 5));
    sendMouseEvent(Fw::MouseMoveInputEvent, Point(15, 5));
    EXPECT_EQ(g_ui.getDraggingWidget(), item);
    item->destroy();
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    // No drop is offered at the origin; the dragged widget still hears the end.
    EXPECT_THAT(m_log, ElementsAre("button mouse-press 1", "item mouse-press 1", "item drag-enter",
                                   "item drag-move", "item drag-leave none"));
}

TEST_F(UIInputTest, EventsLeftOverAfterTheTreeIsGoneAreIgnored)
{
    g_ui.terminate();
    for (Fw::InputEventType type : {Fw::KeyTextInputEvent, Fw::KeyDownInputEvent, Fw::KeyPressInputEvent,
                                    Fw::KeyUpInputEvent, Fw::MousePressInputEvent, Fw::MouseReleaseInputEvent,
                                    Fw::MouseMoveInputEvent, Fw::MouseWheelInputEvent})
        sendMouseEvent(type, Point(5, 5));
    g_ui.init();
}

TEST_F(UIInputTest, TheWheelTurnsWhatIsUnderThePointerEvenWhileAnotherWidgetHoldsTheMouse)
{
    auto list = add(root(), "list", Rect(20, 20, 100, 100));
    auto dialog = add(root(), "dialog", Rect(200, 20, 100, 100));
    dialog->grabMouse();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    click(Point(50, 50), "4");
    click(Point(50, 50), "5");
    // A press goes to the grabbing widget, wherever the pointer is; the
    // wheel to the list under it.
    click(Point(50, 50));
    EXPECT_THAT(m_log, ElementsAre("list hover", "list wheel 1", "list wheel 2", "dialog mouse-press 1",
                                   "dialog mouse-release 1"));
    list->ungrabMouse();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    dialog->ungrabMouse();
    EXPECT_FALSE(g_ui.isMouseGrabbed());
}

} // namespace
