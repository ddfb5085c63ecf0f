/*
 * Gives the launcher tests a ready updater whose callbacks write into lists that the tests read
 * afterwards. Callbacks may arrive from other threads, so one mutex guards all the lists, and the
 * accessors return copies made under it. The lists are not cleared between updaters, so a test
 * that makes several sees their reports together.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/tempdir.h"
#include "launcher/updater/updater.h"
#include "updateserver.h"

namespace launchertest {

// A game folder in a fresh temporary folder and an Updater aimed at it,
// recording what it reports and the waits it asks for.
class UpdaterTest : public testing::Test
{
protected:
    // Only a path: the folder does not exist until a test or the updater creates it.
    std::string game() const { return m_dir.file("game"); }
    std::string gamePath(const std::string& path) const { return game() + "/" + path; }

    // The callbacks keep a pointer to the fixture, so the updater must not outlive the test.
    vask::Updater makeUpdater(std::vector<std::string> bases)
    {
        vask::Updater updater;
        updater.Dir = game();
        updater.Bases = std::move(bases);
        updater.ExeName = "Vask Doriruz";
        updater.CB.Status = [this](const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_statuses.push_back(text);
        };
        updater.CB.Progress = [this](double fraction) {
            std::lock_guard lock(m_mutex);
            m_progress.push_back(fraction);
        };
        updater.CB.Log = [this](const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_logs.push_back(text);
        };
        // Returns at once, so tests of retries take no real time.
        updater.Sleep = [this](std::chrono::milliseconds time) {
            std::lock_guard lock(m_mutex);
            m_sleeps.push_back(static_cast<int>(time.count()));
        };
        return updater;
    }

    // FetchManifest then Update; the first failure's message, or "".
    std::string run(vask::Updater& updater)
    {
        // An Error converts to true when something failed, and Update is then not reached.
        if (vask::Error error = updater.FetchManifest())
            return error.message();
        if (vask::Error error = updater.Update())
            return error.message();
        return "";
    }

    std::vector<std::string> statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    std::vector<double> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<int> sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }
    std::vector<std::string> logs() const
    {
        std::lock_guard lock(m_mutex);
        return m_logs;
    }

    // Every file under the game folder whose name ends with the suffix.
    std::vector<std::string> filesEndingWith(const std::string& suffix) const
    {
        std::vector<std::string> found;
        if (!std::filesystem::exists(game()))
            return found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(game())) {
            const std::string name = item.path().string();
            // The length is compared first because the subtraction is unsigned and would wrap
            // around for a name shorter than the suffix.
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(name);
        }
        return found;
    }

    TempDir m_dir{"vask-updater"};
    // Mutable so that the const accessors can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_statuses;
    std::vector<double> m_progress;
    std::vector<int> m_sleeps;
    std::vector<std::string> m_logs;
};

} // namespace launchertest
