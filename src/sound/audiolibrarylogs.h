#pragma once

// Quiets what OpenAL Soft and ALSA write to standard error on their own
// (a machine without a sound card prints a dozen lines of it): the sound
// manager reports what matters in its own words. OpenAL's level stays the
// user's when ALSOFT_LOGLEVEL is set. Before the first OpenAL call.
void quietAudioLibraryLogs();
