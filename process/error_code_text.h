#pragma once
// The text an errno value is traced and logged with.

#include <QString>

namespace tessel {

// "Error " + the code as eight upper-case hexadecimal digits + " (" + the
// system's message for it + ")": "Error 00000002 (No such file or directory)".
QString ErrorCodeText(int errorCode);

}  // namespace tessel
