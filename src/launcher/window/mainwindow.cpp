/*
 * Builds the launcher's main window, paints it and turns X events into launcher actions. A
 * RefreshMessage makes refresh take a snapshot of the launcher's state, copy it into the labels,
 * bar and buttons, and ask for a repaint. Mouse and keyboard input ends in command, which starts
 * the game, the worker or a desktop program. start must run before painting, since it creates the
 * window, canvas, fonts and controls that paint uses.
 */
#include "launcher/window/mainwindow.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <turbojpeg.h>

#include "launcher/app/process.h"
#include "launcher/window/assets.h"
#include "launcher/window/canvas.h"

namespace vask {

namespace {

// Positions in m_buttons, which also set the Tab order. They are separate from the command ids
// such as PlayId that each button carries.
enum ButtonIndex { SiteButton, FolderButton, RetryButton, PlayButton };

// The picture scaled to the size by averaging the source pixels each
// target pixel covers, as 32-bit pixels of the display's visual.
std::vector<uint32_t> scalePicture(const std::vector<unsigned char>& rgb, int width, int height, int targetWidth, int targetHeight,
                                   const Canvas& canvas)
{
    std::vector<uint32_t> out(static_cast<size_t>(targetWidth) * targetHeight);
    for (int ty = 0; ty < targetHeight; ++ty) {
        // The source rows this target row covers, as fractions. Scaling 3 rows to 2, the first
        // target row covers 0 to 1.5, so source row 0 weighs 1 and row 1 weighs 0.5.
        const double y0 = static_cast<double>(ty) * height / targetHeight, y1 = static_cast<double>(ty + 1) * height / targetHeight;
        for (int tx = 0; tx < targetWidth; ++tx) {
            const double x0 = static_cast<double>(tx) * width / targetWidth, x1 = static_cast<double>(tx + 1) * width / targetWidth;
            double sum[3] = {0, 0, 0};
            double area = 0;
            // Rounding the end up includes a partly covered row, and the minimum keeps a rounding
            // error in y1 from reading past the picture.
            for (int sy = static_cast<int>(y0); sy < std::min(height, static_cast<int>(std::ceil(y1))); ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy));
                for (int sx = static_cast<int>(x0); sx < std::min(width, static_cast<int>(std::ceil(x1))); ++sx) {
                    const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx)));
                    const unsigned char* p = &rgb[(static_cast<size_t>(sy) * width + sx) * 3];
                    sum[0] += p[0] * w;
                    sum[1] += p[1] * w;
                    sum[2] += p[2] * w;
                    area += w;
                }
            }
            // Dividing by the summed weights gives the average even where the covered area is not
            // a whole number of pixels.
            const auto channel = [&](int i) { return static_cast<uint8_t>(std::lround(area > 0 ? sum[i] / area : 0)); };
            out[static_cast<size_t>(ty) * targetWidth + tx] = static_cast<uint32_t>(canvas.pixel({channel(0), channel(1), channel(2)}));
        }
    }
    return out;
}

} // namespace

MainWindow::MainWindow(Toolkit& toolkit, Launcher& launcher) : m_toolkit(toolkit), m_launcher(launcher) {}

MainWindow::~MainWindow()
{
    m_toolkit.remove(this);
    if (m_banner)
        XFreePixmap(m_toolkit.display(), m_banner);
}

const Button& MainWindow::button(int id) const
{
    for (const Button& button : m_buttons) {
        if (button.id == id)
            return button;
    }
    // An unknown id yields the Play button, so the reference returned is valid for every id.
    return m_buttons[PlayButton];
}

void MainWindow::start()
{
    Display* display = m_toolkit.display();
    const int screen = m_toolkit.screen();
    const auto s = [&](int units) { return m_toolkit.scaled(units); };
    m_width = s(640);
    m_height = s(530);
    // On a screen smaller than the window the offset would be negative, so the window starts at
    // the edge and its top left stays visible.
    const int x = std::max(0, (DisplayWidth(display, screen) - m_width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - m_height) / 2);
    m_id = m_toolkit.createWindow(x, y, m_width, m_height, "Vask Doriruz Vidida - Launcher", 0);
    // The canvas comes before the banner because scaling the picture asks it for pixel values, and
    // the window before both because their pixmaps are created against it.
    m_canvas = std::make_unique<Canvas>(display, screen, m_id, m_width, m_height);
    loadBanner();
    setIcon();

    m_normal = m_toolkit.makeFont(10, false);
    m_bold = m_toolkit.makeFont(10, true);
    m_playFont = m_toolkit.makeFont(11, true);
    // The controls hold plain pointers to the fonts, so the fonts are made first and have to stay
    // in place as long as the controls are drawn.
    m_news = {{s(16), s(368), s(608), s(48)}, "", NewsText, m_normal.get()};
    m_status = {{s(16), s(418), s(608), s(38)}, "Iniciando...", White, m_bold.get()};
    m_bar.rect = {s(16), s(460), s(608), s(16)};
    m_buttons[SiteButton] = {{s(16), s(484), s(96), s(34)}, "Site", SiteId, m_normal.get()};
    m_buttons[FolderButton] = {{s(120), s(484), s(120), s(34)}, "Pasta do jogo", FolderId, m_normal.get()};
    m_buttons[RetryButton] = {{s(248), s(484), s(140), s(34)}, "Tentar de novo", RetryId, m_normal.get()};
    m_buttons[PlayButton] = {{s(488), s(484), s(136), s(34)}, "JOGAR", PlayId, m_playFont.get()};
    m_buttons[PlayButton].isDefault = true;
    // Retry appears only once a refresh sees the Failed phase, and Play stays disabled until the
    // launcher's state allows it.
    m_buttons[RetryButton].visible = false;
    m_buttons[PlayButton].enabled = false;

    m_toolkit.add(this);
    m_toolkit.setMain(this, [this](int message) {
        if (message == RefreshMessage)
            refresh();
        else if (message == PlayMessage)
            m_launcher.play();
    });
    XMapRaised(display, m_id);
    invalidate();
}

void MainWindow::loadBanner()
{
    const std::string_view jpeg = bannerJpeg();
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    std::vector<unsigned char> rgb;
    bool decoded = false;
    // The header is read first because the buffer needs the picture's size. If any step fails,
    // m_banner stays unset and paint shows the plain background there.
    if (decoder
        && tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()), &width,
                               &height, &subsampling, &colourspace) == 0
        && width > 0 && height > 0) {
        rgb.resize(static_cast<size_t>(width) * height * 3);
        decoded = tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()),
                                rgb.data(), width, 0, height, TJPF_RGB, 0) == 0;
    }
    if (decoder)
        tjDestroy(decoder);
    if (!decoded)
        return;
    Display* display = m_toolkit.display();
    const int screen = m_toolkit.screen();
    m_bannerWidth = m_toolkit.scaled(640);
    m_bannerHeight = m_toolkit.scaled(360);
    std::vector<uint32_t> pixels = scalePicture(rgb, width, height, m_bannerWidth, m_bannerHeight, *m_canvas);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(m_bannerWidth),
                                 static_cast<unsigned>(m_bannerHeight), 32, 0);
    // scalePicture wrote one 32-bit number per pixel, so an image format with another pixel size
    // would misread the buffer.
    if (!image || image->bits_per_pixel != 32) {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        return;
    }
    m_banner = XCreatePixmap(display, m_id, static_cast<unsigned>(m_bannerWidth), static_cast<unsigned>(m_bannerHeight),
                             static_cast<unsigned>(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, m_banner, 0, nullptr);
    XPutImage(display, m_banner, gc, image, 0, 0, 0, 0, static_cast<unsigned>(m_bannerWidth), static_cast<unsigned>(m_bannerHeight));
    XFreeGC(display, gc);
    // XDestroyImage would free the data as well, but the vector owns these pixels, so the pointer
    // is taken away first.
    image->data = nullptr;
    XDestroyImage(image);
}

void MainWindow::setIcon()
{
    const std::string_view data = iconImages();
    // Xlib expects properties of format 32 as an array of long, even where a long has 64 bits, so
    // each number is widened into one.
    std::vector<long> property;
    // Reads a little-endian number whatever the machine's byte order. The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended into the higher bits.
    const auto number = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) | static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8
            | static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16
            | static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
    };
    for (size_t at = 0; at + 8 <= data.size();) {
        const uint32_t width = number(at), height = number(at + 4);
        at += 8;
        const size_t count = static_cast<size_t>(width) * height;
        // An image whose pixels would run past the end of the data stops the loop, and the
        // complete ones before it are still used.
        if (at + count * 4 > data.size())
            break;
        // _NET_WM_ICON takes the images one after another, each as width, height and then its
        // pixels row by row.
        property.push_back(static_cast<long>(width));
        property.push_back(static_cast<long>(height));
        for (size_t i = 0; i < count; ++i, at += 4)
            property.push_back(static_cast<long>(number(at)));
    }
    if (!property.empty()) {
        XChangeProperty(m_toolkit.display(), m_id, m_toolkit.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(property.data()), static_cast<int>(property.size()));
    }
}

void MainWindow::paint()
{
    // Nothing can be drawn before start has made the canvas or once the window is gone.
    if (m_destroyed || !m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    canvas.fill({0, 0, m_width, m_height}, Background);
    if (m_banner)
        canvas.picture(m_banner, m_bannerWidth, m_bannerHeight, 0, 0);
    m_news.draw(canvas);
    m_status.draw(canvas);
    m_bar.draw(canvas);
    for (const Button& button : m_buttons)
        button.draw(canvas);
    canvas.present();
}

void MainWindow::refresh()
{
    const SharedState state = m_launcher.takeState();
    // A label changes only when the launcher's value differs from the last one seen, so an
    // unchanged state leaves the shown text alone.
    if (state.status != m_lastStatus) {
        m_status.text = state.status;
        m_lastStatus = state.status;
    }
    if (state.news != m_lastNews) {
        m_news.text = state.news;
        m_lastNews = state.news;
    }
    m_bar.position = state.progress;
    // The steps below run once per change of phase. Without this test every refresh during Ready
    // would move the focus back and schedule another game start.
    if (state.phase != m_lastPhase) {
        m_lastPhase = state.phase;
        switch (state.phase) {
        case Working:
            m_bar.state = ProgressBar::Normal;
            m_buttons[RetryButton].visible = false;
            break;
        case Ready:
            m_bar.state = ProgressBar::Normal;
            m_buttons[RetryButton].visible = false;
            if (m_launcher.freshInstall() && !m_installMessage) {
                // Set before the box opens, so a refresh handled while it is up does not open a
                // second one. The direct paint shows the new status behind the box, since the
                // repaint at the end of this method comes only after it closes.
                m_installMessage = true;
                paint();
                m_toolkit.msgBox("O jogo foi instalado em:\r\n" + m_launcher.gameFolder()
                                     + "\r\n\r\nDa próxima vez, abra o \"Vask Launcher\" que está nessa pasta para jogar e receber as "
                                       "atualizações.",
                                 BoxIcon::Information, false, true);
            }
            // Moves the keyboard focus to Play, so that Enter or the space bar starts the game
            // once the button is enabled.
            for (Button& button : m_buttons)
                button.focused = button.id == PlayId;
            if (m_launcher.autoPlay() && !m_launcher.freshInstall()) {
                const std::string text = "Tudo atualizado! Abrindo o jogo...";
                m_launcher.setStatusNow(text);
                m_status.text = text;
                // Remembered as already seen, so the next refresh compares against the text now on
                // display.
                m_lastStatus = text;
                Toolkit* toolkit = &m_toolkit;
                // Waiting on a separate thread leaves the window free to repaint for those 900 ms.
                // The thread only posts a message, so play itself runs from the handler set in
                // start.
                std::thread([toolkit] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(900));
                    toolkit->post(PlayMessage);
                }).detach();
            }
            break;
        case Failed:
            m_bar.state = ProgressBar::Error;
            m_buttons[RetryButton].visible = true;
            break;
        case Restart:
            m_launcher.restartSelf();
            // Leaves without the button update and repaint below.
            return;
        }
    }
    // Outside the phase test, because permission to play may change while the phase stays the
    // same.
    m_buttons[PlayButton].enabled = state.playAllowed;
    invalidate();
}

void MainWindow::command(int id)
{
    switch (id) {
    case 1:
    case PlayId:
        m_launcher.play();
        break;
    case RetryId:
        m_launcher.startWorker();
        break;
    case SiteId:
        openWithDesktop(m_launcher.settings().siteUrl);
        break;
    case FolderId:
        openWithDesktop(m_launcher.gameFolder());
        break;
    // Other ids do nothing, including the 0 that Enter sends when no button can take it.
    default:
        break;
    }
}

void MainWindow::onClose()
{
    // The question is asked only while the launcher is running its work. Any answer but Yes,
    // however the box was closed, keeps the window open.
    if (m_launcher.running()
        && m_toolkit.msgBox("A atualização ainda não terminou. Fechar mesmo assim?", BoxIcon::Question, true, true) != BoxAnswer::Yes)
        return;
    m_toolkit.destroyMain();
}

Button* MainWindow::focusedButton()
{
    for (Button& button : m_buttons) {
        // A button may keep its focus flag after being hidden or disabled, as Retry does when work
        // starts again, so the flag alone is not enough.
        if (button.focused && button.takesInput())
            return &button;
    }
    return nullptr;
}

void MainWindow::moveFocus(bool forward)
{
    int current = -1;
    for (int i = 0; i < 4; ++i) {
        if (m_buttons[i].focused)
            current = i;
    }
    for (int step = 1; step <= 4; ++step) {
        // Adding 8 keeps the sum positive before the remainder. Forward from Play, (3 + 1 + 8) % 4
        // gives 0, and backward from Site, (0 - 1 + 8) % 4 gives 3. With no focus, the starting
        // value of -1 or 0 makes the first candidate button 0 going forward and button 3 going
        // back. The fourth step returns to the current button, so a lone usable one keeps the
        // focus.
        const int next = ((current < 0 ? (forward ? -1 : 0) : current) + (forward ? step : -step) + 8) % 4;
        if (m_buttons[next].takesInput()) {
            for (Button& button : m_buttons)
                button.focused = false;
            m_buttons[next].focused = true;
            break;
        }
    }
    invalidate();
}

void MainWindow::wndProc(XEvent& event)
{
    switch (event.type) {
    case Expose:
        invalidate();
        break;
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == m_toolkit.atom("WM_DELETE_WINDOW"))
            onClose();
        break;
    case MotionNotify:
        for (Button& button : m_buttons)
            button.hovered = button.takesInput() && button.rect.contains(event.xmotion.x, event.xmotion.y);
        invalidate();
        break;
    case LeaveNotify:
        for (Button& button : m_buttons)
            button.hovered = false;
        invalidate();
        break;
    case ButtonPress:
        // Assigned for every button, so a press elsewhere or with another mouse button clears an
        // earlier mark.
        for (Button& button : m_buttons)
            button.pressed = event.xbutton.button == Button1 && button.takesInput() && button.rect.contains(event.xbutton.x, event.xbutton.y);
        invalidate();
        break;
    case ButtonRelease: {
        int chosen = 0;
        for (Button& button : m_buttons) {
            // A click counts only if the release falls on the button that was pressed, so dragging
            // off it cancels.
            if (button.pressed && button.takesInput() && button.rect.contains(event.xbutton.x, event.xbutton.y))
                chosen = button.id;
            button.pressed = false;
        }
        invalidate();
        if (chosen)
            command(chosen);
        break;
    }
    case KeyPress: {
        // Index 0 gives the key without its modifiers, so Shift+Tab can arrive as XK_Tab with
        // ShiftMask set. That and XK_ISO_Left_Tab both move the focus backward.
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Tab || key == XK_ISO_Left_Tab) {
            moveFocus(key == XK_Tab && !(event.xkey.state & ShiftMask));
        } else if (key == XK_Return || key == XK_KP_Enter) {
            // Enter presses the focused button, else the default one.
            Button* focused = focusedButton();
            command(focused ? focused->id : (m_buttons[PlayButton].takesInput() ? PlayId : 0));
        } else if (key == XK_space) {
            if (Button* focused = focusedButton())
                command(focused->id);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace vask
