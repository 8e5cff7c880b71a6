#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace Corvane {

class ViewController;

// What the settings panels share. GUI thread only.

// The frame of a settings panel: a form layout on the panel holding a
// scroll area of fixed contents, with the room beside it left free. Returns
// the contents widget, placed at contentsGeometry, for the panel to fill.
QWidget* BuildSettingsFrame(QWidget* panel, const char* contentsName, const QRect& contentsGeometry);

// The settings panels' additions to the shared form style: a black scroll
// area (contentsName is the frame's contents), dimmed disabled text and the
// line edits.
QString SettingsPanelStyleRules(const QString& contentsName);

// Writes the configuration to the user file; a failure is logged, since the
// values stay in effect for this run.
void SaveUserConfigurationOrWarn(const ViewController& viewController);

}  // namespace Corvane
