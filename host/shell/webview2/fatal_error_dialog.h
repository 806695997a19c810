// The dialog that tells the user why Quiltmark has to end: a Windows program
// without a console writes its standard error nowhere a user looks, so a
// fatal error would otherwise close the panel (or never open it) in silence.
// Titled "Quiltmark", the error icon, an OK button, the fatal error's message
// (its source location stays on standard error). It blocks until the user
// closes it.
#pragma once

#include <string>

namespace qm::wv2 {

inline constexpr wchar_t fatal_error_title[] = L"Quiltmark";

void show_fatal_error_dialog(const std::string& message);

}  // namespace qm::wv2
