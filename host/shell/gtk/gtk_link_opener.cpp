// See gtk_link_opener.h.
#include "gtk_link_opener.h"

#include <gio/gio.h>

#include <string>

#include "shell.h"

namespace qm::shell {
namespace gtk {

bool open_with_default_handler(std::string_view url) {
    const std::string text(url);
    GError* error = nullptr;
    // GIO looks up the handler for the scheme and starts it directly with the
    // URL as one argument: no shell ever reads the text.
    const bool launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return launched;
}

}  // namespace gtk

LinkOpener default_link_opener() {
    return LinkOpener{gtk::open_with_default_handler};
}

}  // namespace qm::shell
