#pragma once
// The settings of the dialog's page "常规" as the browser stores them: the
// home page and where downloads go, values of the registry store's
// Settings key, each taking effect the moment it is stored.
#include <string>

#include "platform/engine/EngineSettings.h"

// The stored values, for the dialog to show.
platform::GeneralSettings LoadGeneralSettings();

// What must hold before they are stored: the home page an http or https
// address (blanks trimmed; one typed without a scheme gets "http://"), the
// download folder "" or one that exists and can be written (a trailing "/"
// taken off). "" when they may be stored, else what to tell the person.
std::string CheckGeneralSettings(platform::GeneralSettings& general);

// Stores them and puts the download folder and the default zoom in force. False when the store
// could not be written.
bool StoreGeneralSettings(const platform::GeneralSettings& general);

// Puts the stored download folder and default zoom in force; start-up
// calls it.
void ApplyDownloadSettings();

// The settings dialog with its page "常规", over `owner`; what the person
// confirms is stored and in force at once, and a store that cannot be
// written is said.
void ShowSettingsDialog(platform::Window* owner);
