#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/tempdir.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/pngfixtures.h"
#include "graphics/texturemanager.h"
#include "graphics/windowcursor.h"
#include "platform/childprocess.h"
#include "platform/windowfixture.h"
#include "resources/resourcemanager.h"
#include "ui/mouse.h"
#include "ui/clipboardowner.h"
#include "ui/uimanager.h"
#include "ui/uitextedit.h"

// A text field on the real window, typed into with xdotool and pasted into
// from xclip. The "fixed" font puts glyph i of a line at x 4 × i (a space
// is 2 wide); the field's text starts at x 30.

namespace {

class TextEditInputTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fontfixtures::writeFonts(m_dir.path());
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        ASSERT_TRUE(g_fonts.importFont("/fixed"));
        g_ui.init();
        g_ui.resize(window().getSize());
        window().setOnInputEvent([this](const InputEvent& event) {
            m_events.push_back(event);
            if (event.keyCode != Fw::KeyF12)
                g_ui.inputEvent(event);
        });
        m_edit = std::make_shared<UITextEdit>();
        m_edit->setRect(Rect(30, 30, 200, 20));
        m_edit->setFont("fixed");
        g_ui.getRootWidget()->addChild(m_edit);
    }
    void TearDown() override
    {
        if (!hasWindow()) {
            WindowTest::TearDown();
            return;
        }
        g_ui.terminate();
        pumpUntil([] { return true; });
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
        WindowTest::TearDown();
    }

    void send(const std::vector<std::string>& commands)
    {
        xdotool(commands);
        settle();
        pumpUntil([] { return true; });
    }
    void moveTo(const Point& point)
    {
        if (window().getMousePosition() != point)
            send({"mousemove", "--window", windowId(), "--sync", std::to_string(point.x), std::to_string(point.y)});
    }

    // Another client takes the clipboard with the text and serves it once.
    pid_t offerClipboard(const std::string& text)
    {
        const std::string path = m_dir.file("clipboard.txt");
        writeFile(path, text);
        const pid_t owner = startChild({"xclip", "-i", "-selection", "clipboard", "-loops", "1", "-quiet", path});
        EXPECT_TRUE(waitForOtherClipboardOwner(window().getNativeWindow()));
        return owner;
    }

    // What another client reads from the clipboard; the window serves it
    // meanwhile.
    std::string readClipboardElsewhere()
    {
        ChildResult result;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            result = runChild({"xclip", "-o", "-selection", "clipboard"});
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
        reader.join();
        return result.output;
    }

    TempDir m_dir{"kvn-text-edit-input"};
    std::shared_ptr<UITextEdit> m_edit;
};

TEST_F(TextEditInputTest, TypingPastingAndCopyingEditTheFocusedField)
{
    moveTo(Point(40, 35));
    send({"click", "1"});
    ASSERT_TRUE(m_edit->isFocused());

    send({"type", "--delay", "20", "hello world"});
    EXPECT_EQ(m_edit->getText(), "hello world");
    EXPECT_EQ(m_edit->getCursorPos(), 11);
    send({"key", "ctrl+BackSpace"});
    EXPECT_EQ(m_edit->getText(), "hello ");

    // A single-line field: the line break becomes a space, the tab four.
    const pid_t owner = offerClipboard("big\tcat\nnap");
    send({"key", "ctrl+v"});
    EXPECT_EQ(m_edit->getText(), "hello big    cat nap");
    EXPECT_EQ(m_edit->getCursorPos(), 20);
    EXPECT_EQ(waitChild(owner, true), 0);

    // "cat" spans x 42 to 53 of the text; a double click on its "a" takes it.
    moveTo(Point(30 + 47, 35));
    send({"click", "--repeat", "2", "--delay", "50", "1"});
    EXPECT_EQ(m_edit->getSelection(), "cat");
    EXPECT_EQ(m_edit->getCursorPos(), 16);
    send({"key", "ctrl+c"});
    EXPECT_EQ(readClipboardElsewhere(), "cat");

    // Shift+Home selects back to the start from the cursor.
    send({"key", "End", "shift+Home"});
    EXPECT_EQ(m_edit->getSelection(), "hello big    cat nap");

    // A hidden text is never copied: the clipboard keeps "cat", and a cut
    // only deletes.
    m_edit->setTextHidden(true);
    send({"key", "ctrl+a", "ctrl+c"});
    EXPECT_EQ(window().getClipboardText(), "cat");
    send({"key", "ctrl+x"});
    EXPECT_EQ(m_edit->getText(), "");
    EXPECT_EQ(window().getClipboardText(), "cat");
}

TEST_F(TextEditInputTest, ADragSelectsFromThePressToThePointer)
{
    m_edit->setText("abcdefgh");
    // Press on "b" (x 4 to 7), release on "f" (x 20 to 23).
    moveTo(Point(30 + 5, 35));
    send({"mousedown", "1"});
    moveTo(Point(30 + 21, 35));
    send({"mouseup", "1"});
    EXPECT_EQ(m_edit->getSelection(), "bcde");
    EXPECT_EQ(m_edit->getCursorPos(), 5);

    // A click on "g", later than a double click after the drag's press,
    // empties the selection; Shift+click on "c", as late, selects back to
    // where the cursor was.
    moveTo(Point(30 + 25, 35));
    send({"sleep", "0.6", "click", "1"});
    EXPECT_FALSE(m_edit->hasSelection());
    EXPECT_EQ(m_edit->getCursorPos(), 6);
    moveTo(Point(30 + 9, 35));
    send({"sleep", "0.6", "keydown", "shift", "click", "1", "keyup", "shift"});
    EXPECT_EQ(m_edit->getSelection(), "cdef");
    EXPECT_EQ(m_edit->getCursorPos(), 2);
}

TEST_F(TextEditInputTest, HoverShowsTheTextCursorAndLeavingTakesOffOnlyThat)
{
    installWindowCursorLoader();
    writeFile(m_dir.path() / "hand.png", pngfixtures::solidPng(2, 200, 0, 0));
    g_mouse.addCursor("hand", "/hand", Point(0, 0));

    // No "text" cursor: hovering the field leaves another widget's hand alone.
    ASSERT_TRUE(g_mouse.pushCursor("hand"));
    m_edit->onHoverChange(true);
    m_edit->onHoverChange(false);
    EXPECT_TRUE(g_mouse.isCursorChanged()) << "the hand stays";
    g_mouse.popCursor("hand");

    writeFile(m_dir.path() / "text.png", pngfixtures::solidPng(2, 0, 200, 0));
    g_mouse.addCursor("text", "/text", Point(0, 0));
    m_edit->onHoverChange(true);
    EXPECT_TRUE(g_mouse.isCursorChanged());
    m_edit->onHoverChange(false);
    EXPECT_FALSE(g_mouse.isCursorChanged());

    m_edit->setChangeCursorImage(false);
    m_edit->onHoverChange(true);
    EXPECT_FALSE(g_mouse.isCursorChanged());
    g_mouse.terminate();
}

} // namespace
