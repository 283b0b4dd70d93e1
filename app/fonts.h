#pragma once
// The fonts the program carries inside itself, made available to its own windows
// only: nothing is installed on the system.

#include <QFont>
#include <QString>

#include <cstdint>
#include <span>

namespace tessel {

// Registers a font file for this process under the family Name. Does nothing when a
// family of that name is already known (an installed copy wins) and stays silent
// when the toolkit refuses the data. Needs a QGuiApplication. Returns whether it
// registered the font.
bool InstallFont(const QString& name, std::span<const uint8_t> data);

// Registers the embedded fonts in their fixed order: "ZXSpectrumNext", then the
// three "Source Code Pro" faces when the build embedded them. Call once after the
// QApplication exists and before the first window is created.
void InstallEmbeddedFonts();
// The same in two steps, in the same order: the font the main window shows
// ("ZXSpectrumNext") before it is created, and the "Source Code Pro" faces,
// which only the dialogs ask for, once the first picture is on the screen.
void InstallWindowFonts();
void InstallDialogFonts();

// The desktop's own font family (its general font) at PointSize, the size the
// windows' fixed layouts were drawn for: a Windows face such as "Segoe UI"
// is not there on a Linux desktop, and the desktop's own size could overrun
// the fixed places of the controls.
QFont DesktopFont(qreal pointSize);

}  // namespace tessel
