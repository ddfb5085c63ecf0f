#pragma once

// The launcher's window: the banner across the top, the release's news, a
// status line, a progress bar and the buttons "Site", "Pasta do jogo",
// "Tentar de novo" and "JOGAR", all scaled by the desktop's dots per inch.
// It mirrors the state the update task publishes when a refresh message
// comes.

#include <memory>
#include <string>

#include "launcher/window/toolkit.h"
#include "launcher/window/widgets.h"

namespace vask {

class MainWindow : public TopWindow
{
public:
    // Command ids of the buttons.
    static constexpr int PlayId = 101;
    static constexpr int RetryId = 102;
    static constexpr int SiteId = 103;
    static constexpr int FolderId = 104;

    MainWindow(Toolkit& toolkit, Launcher& launcher);
    ~MainWindow() override;

    // Builds the window and its controls and shows it.
    void start();
    void wndProc(_XEvent& event) override;
    void paint() override;
    void refresh();
    void command(int id);

    const Label& news() const { return m_news; }
    const Label& status() const { return m_status; }
    const ProgressBar& bar() const { return m_bar; }
    const Button& button(int id) const;

private:
    void loadBanner();
    void setIcon();
    void onClose();
    void moveFocus(bool forward);
    Button* focusedButton();

    Toolkit& m_toolkit;
    Launcher& m_launcher;
    int m_width{0}, m_height{0};
    std::unique_ptr<Font> m_normal, m_bold, m_playFont;
    std::unique_ptr<Canvas> m_canvas;
    unsigned long m_banner{0};
    int m_bannerWidth{0}, m_bannerHeight{0};
    Label m_news, m_status;
    ProgressBar m_bar;
    Button m_buttons[4];
    std::string m_lastStatus, m_lastNews;
    int m_lastPhase{-1};
    bool m_installMessage{false};
    bool m_destroyed{false};
};

} // namespace vask
