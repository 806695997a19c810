// Finding the WebView2 runtime: a table of machines (registrations, runtime
// folders, environment variables, policies) and, for each, what reaches the
// runtime and what reaches the caller, as Microsoft's loader (WebView2Loader
// .dll, SDK 1.0.3415) was seen to do under Wine. The runtime is the logging
// stand-in of fake_runtime_dll.cpp, copied to where each layout puts a runtime.
//
// The table holds Quiltmark's own discovery to that behaviour. With
// QM_WEBVIEW2_REFERENCE_LOADER naming a copy of Microsoft's loader (taken
// from the SDK's package, never part of the checkout) by its Windows path,
// every layout is also run through it, so that the table itself can be
// checked against the reference:
//   QM_WEBVIEW2_REFERENCE_LOADER='Z:\tmp\WebView2Loader.dll' scripts/wine-run
//   build/mingw/tests/shell/webview2/windows_runtime_discovery_tests.exe
// QM_DISCOVERY_PRINT=1 prints what each layout gave.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webview2_abi.h"
#include "webview2_com_callback.h"
#include "webview2_runtime_discovery.h"
#include "webview2_wide_text.h"

namespace qm::shell::webview2 {
namespace {

using Handler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using Start = std::function<HRESULT(PCWSTR user_data_folder, Handler* handler)>;

// Starts with a backslash, so it is appended straight to a folder that has none at its end.
// Machine::place and write_file's callers build paths with it, and run cuts the same text out of
// the log, so the three must agree to the letter.
constexpr wchar_t dll_tail[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr wchar_t policies_key[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";
constexpr wchar_t edge_update_key[] = L"Software\\Microsoft\\EdgeUpdate";

// The release channels by the loader's ClientState keys, most stable first,
// and the fifth one it looks for after Canary.
enum Ch { stable, beta, dev, canary, internal };
// Indexed by Ch, as channel_name is, so both arrays must keep the enum's order. A new channel
// needs an entry in each, at the same place.
constexpr const wchar_t* channel_guid[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
    L"{BE59E8FD-089A-411B-A3B0-051D9E417818}"};
// Used only in the names of the folders that Machine::runtime makes. The expected calls spell
// these names out, for example "beta-hklm", so changing one here means changing the table too.
constexpr const wchar_t* channel_name[] = {L"stable", L"beta", L"dev", L"canary", L"internal"};

// clear_machine unsets what is listed here before each run. A variable that a layout sets but this
// list lacks stays set for later layouts. QM_DISCOVERY_ROOT is such a one, and each layout that
// reads it therefore sets it first.
constexpr const wchar_t* variables[] = {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                                        L"WEBVIEW2_USER_DATA_FOLDER",
                                        L"WEBVIEW2_USE_EDGE_VIEW",
                                        L"WEBVIEW2_RELEASE_CHANNELS",
                                        L"WEBVIEW2_CHANNEL_SEARCH_KIND",
                                        L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                                        L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"};

// Replaces from left to right. The text is the function's own copy, so the caller's string stays
// as it was.
std::wstring replace_all(std::wstring text, const std::wstring& from, const std::wstring& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, because an empty text is found at every position
    // and the loop would not end.
    for (std::size_t at = text.find(from); at != std::wstring::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Works from the inside out, because RemoveDirectoryW removes only empty folders. Results are not
// looked at: a folder that does not exist is passed over, and a file that cannot be deleted leaves
// its parent folders standing.
void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Both entries turn up in an ordinary listing. Following "." would recurse without
            // end, and following ".." would climb out of the tree and delete its surroundings.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search has to be closed before the folder is removed, since an open search handle
        // keeps the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

void make_folders(const std::wstring& folder) {
    // Starting at index 3 skips the backslash of a drive prefix such as "C:\", so the path must be
    // absolute with a drive letter. For C:\a\b the loop makes C:\a, and the call after it makes
    // C:\a\b. Folders that already exist make CreateDirectoryW fail, which is ignored.
    for (std::size_t at = folder.find(L'\\', 3); at != std::wstring::npos;
         at = folder.find(L'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

std::wstring executable_folder() {
    // With an empty name the helper gives the folder with its closing separator, which is cut off
    // here. The "$" paths in the table bring their own backslash, as in "$\name".
    const std::wstring beside = path_beside_executable(L"");
    return beside.substr(0, beside.size() - 1);
}

// The policy layouts use this name as the registry value name that addresses this one program. It
// is taken from the running module, so renaming the test executable does not upset them.
std::wstring executable_name() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full = path;
    return full.substr(full.rfind(L'\\') + 1);
}

// One machine, made for one layout: "@" in a path is the layout's own folder,
// "$" the test program's folder.
class Machine {
  public:
    explicit Machine(std::wstring root) : root_(std::move(root)) {}

    std::wstring path(const std::wstring& text) const {
        // "@" is replaced first and "$" second, over the whole text including the root just
        // inserted. Text with neither sign comes back unchanged, which is why versions, numbers
        // and already expanded paths can all go through here.
        return replace_all(replace_all(text, L"@", root_), L"$", executable_folder());
    }

    void env(const wchar_t* name, const std::wstring& value) const {
        // An empty value leaves the variable set but empty, unlike the null that clear_machine
        // passes to unset it. Several layouts depend on this difference, since a variable set
        // empty still ends the lookup.
        SetEnvironmentVariableW(name, path(value).c_str());
    }

    // A registry value of any type, written as its bytes.
    static void raw(HKEY root, REGSAM view, const std::wstring& key, const wchar_t* name,
                    DWORD type, const void* data, DWORD bytes) {
        HKEY opened = nullptr;
        // RegCreateKeyExW also creates the missing parent keys, so a layout can start from an
        // empty registry. A failing ASSERT_EQ leaves this function only, so the layout's remaining
        // steps and the run still follow.
        ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(opened, name, 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(opened);
    }
    void text(HKEY root, REGSAM view, const std::wstring& key, const wchar_t* name,
              const std::wstring& value, DWORD type = REG_SZ) const {
        const std::wstring data = path(value);
        // The byte count includes the terminating null, so "ab" is written as 6 bytes and an empty
        // text as 2. `type` changes only the label on the value. The bytes are those of a UTF-16
        // text whatever it says, which the REG_BINARY layout makes use of.
        raw(root, view, key, name, type, data.c_str(),
            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }

    // The loader's registration of a channel: ClientState\{channel} "EBWebView",
    // machine-wide in the 32-bit view.
    void client_state(Ch channel, HKEY root, const std::wstring& value, DWORD type = REG_SZ) const {
        // The view matters for the machine-wide hive only, where 32-bit and 64-bit programs see
        // separate copies of Software. Dropping the flag would put the registration where the
        // discovery is expected not to look, as the layout for the 64-bit view shows.
        text(root, root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0, client_state_key(channel),
             L"EBWebView", value, type);
    }
    static std::wstring client_state_key(Ch channel) {
        return std::wstring(edge_update_key) + L"\\ClientState\\" + channel_guid[channel];
    }
    // What EdgeUpdate writes beside it, under Clients: version and folder.
    void clients(Ch channel, HKEY root, const std::wstring& pv,
                 const std::wstring& location) const {
        const std::wstring key =
            std::wstring(edge_update_key) + L"\\Clients\\" + channel_guid[channel];
        // The same choice of view as in client_state. The two registrations of a channel thus lie
        // side by side, and a layout that has just this one fails for the key and not for the
        // view.
        const REGSAM view = root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
        text(root, view, key, L"pv", pv);
        text(root, view, key, L"location", location);
    }

    // The stand-in runtime in `folder`\EBWebView\x64.
    void place(const std::wstring& folder) const {
        // `folder` may hold "@" or "$" and must not end in a backslash, since the tail brings one.
        // The expanded path is needed for both the folders and the copy.
        const std::wstring dll = path(folder) + dll_tail;
        make_folders(dll.substr(0, dll.rfind(L'\\')));
        // A folder outside the layout's may still hold the one an earlier run loaded.
        const bool copied =
            CopyFileW(path_beside_executable(L"fake_runtime.dll").c_str(), dll.c_str(), FALSE);
        // A failed copy is accepted when a DLL is already there. This happens with the long and
        // the relative folders, whose names depend on the process and not on the layout: the
        // second loader's run meets the DLL that the first one loaded and cannot overwrite it.
        ASSERT_TRUE(copied || GetFileAttributesW(dll.c_str()) != INVALID_FILE_ATTRIBUTES)
            << to_utf8(dll);
    }
    // An installed runtime of `channel`: its files and its registration.
    // Returns its version folder.
    std::wstring runtime(Ch channel, HKEY root, const std::wstring& version) const {
        const std::wstring folder = std::wstring(L"@\\") + channel_name[channel] +
                                    (root == HKEY_LOCAL_MACHINE ? L"-hklm\\" : L"-hkcu\\") +
                                    version;
        place(folder);
        client_state(channel, root, folder);
        return folder;
    }

    static std::wstring policy_key(const wchar_t* policy) {
        return std::wstring(policies_key) + L"\\" + policy;
    }
    // A policy value; `name` null for the key's default value.
    void policy(HKEY root, const wchar_t* policy, const wchar_t* name,
                const std::wstring& value) const {
        text(root, 0, policy_key(policy), name, value);
    }
    static void policy_dword(HKEY root, const wchar_t* policy, const wchar_t* name, DWORD value) {
        // Goes to raw directly, since a number has no "@" to expand. The size is that of a DWORD,
        // 4 bytes.
        raw(root, 0, policy_key(policy), name, REG_DWORD, &value, sizeof value);
    }

  private:
    std::wstring root_;
};

// Everything a layout can have touched, removed.
void clear_machine() {
    // Null removes the variable altogether. An empty text would not do, because the discovery
    // treats a variable that is set empty as an answer and stops there.
    for (const wchar_t* variable : variables) SetEnvironmentVariableW(variable, nullptr);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // The tree is deleted whole, including values that no layout wrote. If there is no such
        // key the call fails and nothing needs doing, so the result is ignored.
        RegDeleteTreeW(root, policies_key);
        // Both views are cleared because the layouts write to both: most registrations to the
        // 32-bit one, and one layout to the 64-bit one.
        for (REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            HKEY key = nullptr;
            // RegDeleteTreeW has no parameter for the registry view. The parent key is therefore
            // opened in the wanted view, and the deletion through its handle stays in that view.
            if (RegOpenKeyExW(root, L"Software\\Microsoft", 0, KEY_ALL_ACCESS | view, &key) ==
                ERROR_SUCCESS) {
                RegDeleteTreeW(key, L"EdgeUpdate");
                RegCloseKey(key);
            }
        }
    }
}

// Runs the thread's message loop for at most `ms` milliseconds, or until `done` says so. The
// runtime may give its answer through this loop, so merely sleeping would keep such an answer from
// ever arriving.
void pump_for(DWORD ms, const std::function<bool()>& done = {}) {
    const ULONGLONG until = GetTickCount64() + ms;
    // The empty function has to be tested before it is called, as calling an empty std::function
    // throws. Without `done` the loop runs for its full time.
    while (GetTickCount64() < until && !(done && done())) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(1);
    }
}

std::wstring read_file(const std::wstring& file) {
    // Sharing for writing lets the log be opened even if the runtime still holds it open for
    // writing.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    // A log that was never written is no error. It means the runtime was not reached, and the
    // empty text becomes an empty list of calls in run.
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // Ends on a read error or on zero bytes, which is how ReadFile reports the end of a file. The
    // bytes are gathered first and converted together afterwards, so a character split between two
    // 4096-byte blocks stays whole.
    while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(handle);
    return to_wide(bytes);
}

// What one environment creation did: the runtime's calls (the DLL's folder
// without its fixed tail, check, kind, user data folder, options), the result
// the caller got (the returned failure, else the handler's), and how often
// the handler was called.
struct Outcome {
    std::vector<std::wstring> calls;
    // Stays E_PENDING when the start succeeds and no answer comes. No layout expects that value,
    // so a handler that is never called shows up as a mismatch.
    HRESULT result = E_PENDING;
    int handled = 0;
    // Compares the calls in their order, the result and the count. An answer given twice therefore
    // fails a layout even if both answers were right.
    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& outcome) {
    std::string text;
    for (const auto& call : outcome.calls) text += "  call " + to_utf8(call) + "\n";
    char result[64];
    std::snprintf(result, sizeof result, "  result 0x%08lX, handler called %d time(s)",
                  static_cast<unsigned long>(outcome.result), outcome.handled);
    return text + result;
}

Outcome run(const Start& start, const Machine& machine, const wchar_t* user_data_folder,
            const std::wstring& answers, const std::wstring& log) {
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"QM_FAKE_RUNTIME_LOG", log.c_str());
    SetEnvironmentVariableW(L"QM_FAKE_RUNTIME_ANSWERS", answers.c_str());
    Outcome outcome;
    HRESULT answered = E_PENDING;
    // The callback writes to locals of this function by reference. All waiting is therefore done
    // before the function returns, and the start itself may call the handler too, before `started`
    // is known.
    auto handler = make_callback<Handler>(iid_environment_completed_handler,
                                          [&](HRESULT result, ICoreWebView2Environment*) {
                                              // A later answer overwrites an earlier one, while
                                              // the count keeps the trace that there were two.
                                              answered = result;
                                              ++outcome.handled;
                                              return S_OK;
                                          });
    const std::wstring folder = user_data_folder ? machine.path(user_data_folder) : L"";
    const HRESULT started = start(user_data_folder ? folder.c_str() : nullptr, handler.Get());
    // After a returned failure no answer is due, so the long wait is left out. Otherwise it ends
    // with the first answer, and 5 seconds is only the limit for a run that hangs.
    if (SUCCEEDED(started)) pump_for(5000, [&] { return outcome.handled > 0; });
    pump_for(100);  // a second answer, or a late call, would show here
    // A returned failure takes precedence over anything the handler got. If both happened, the
    // handler count tells, since it is expected to be 0 for a returned result.
    outcome.result = FAILED(started) ? started : answered;
    SetEnvironmentVariableW(L"QM_FAKE_RUNTIME_LOG", nullptr);
    const std::wstring lines = read_file(log);
    // Stops at the end of the text, so a closing line break does not add an empty call.
    for (std::size_t start_at = 0; start_at < lines.size();) {
        const std::size_t end = lines.find(L'\n', start_at);
        // When the last line has no line break, `end` is npos and the length becomes a huge
        // number, which substr cuts down to what is left.
        std::wstring call = lines.substr(start_at, end - start_at);
        call = replace_all(replace_all(call, dll_tail, L""), machine.path(L"@"), L"@");
        call = replace_all(call, executable_folder(), L"$");
        outcome.calls.push_back(call);
        start_at = end == std::wstring::npos ? lines.size() : end + 1;
    }
    return outcome;
}

const std::wstring& test_root() {
    // Worked out once and then kept, so every layout and the final removal use the same folder.
    // The process id keeps two test programs running at once apart.
    static const std::wstring root = [] {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends its path with a backslash, so none is added before the name.
        return std::wstring(temp) + L"qm-discovery-" + std::to_wstring(GetCurrentProcessId());
    }();
    return root;
}

// Folders made outside the layouts' own: the long ones at the root of C:,
// the relative fixed-version folder beside the program.
std::wstring long_root() {
    // A short base of known form leaves room for folders of an exact length, which a temporary
    // folder of unknown length would not.
    return L"C:\\qm-long-" + std::to_wstring(GetCurrentProcessId());
}
std::wstring relative_fixed_folder() {
    // A bare name without a drive or folder, as the variable gets it. The layout places the files
    // under "$\" plus this name, and the test removes that folder at the end.
    return L"qm-discovery-fixed-" + std::to_wstring(GetCurrentProcessId());
}

// Microsoft's loader, when the run names one.
std::optional<Start> reference_loader() {
    wchar_t path[MAX_PATH] = {};
    // The function returns 0 for a variable that is not set, and then only Quiltmark's own
    // discovery is run.
    if (!GetEnvironmentVariableW(L"QM_WEBVIEW2_REFERENCE_LOADER", path, MAX_PATH)) return {};
    // The library is not freed, because the function returned below goes on calling into it for
    // the rest of the test.
    HMODULE loader = LoadLibraryW(path);
    // A path that does not load, or a DLL without the export, gives the same empty result as no
    // path at all. The printed names of the loaders tell whether the reference took part.
    if (!loader) return {};
    const auto create = reinterpret_cast<CreateEnvironmentWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, create_environment_export)));
    if (!create) return {};
    // Neither a browser folder nor options are passed, so what the loader chooses depends on the
    // machine alone. This also brings its four parameters down to the two that Quiltmark's
    // function is called with.
    return Start([create](PCWSTR folder, Handler* handler) {
        return create(nullptr, folder, nullptr, handler);
    });
}

// The table fills these members by position, so their order matters and a new one belongs at the
// end with a default. The defaults describe the usual case: one success, given to the handler.
struct Layout {
    std::string what;
    std::function<void(Machine&)> arrange;
    // Empty means that the runtime must not be called at all. Otherwise each entry stands for one
    // call, and a repeated entry for a second try with the same runtime.
    std::vector<std::wstring> calls;  // as the stand-in logs them, "@" for the layout's folder
    HRESULT result = S_OK;
    bool returned = false;  // the result is returned; else the handler gets it, once
    const wchar_t* user_data_folder = L"@\\profile";  // the caller's
    // Separated by commas. The layouts count on the last answer being used again when the calls
    // outnumber the answers: "fail" alone fails both tries, while "fail,ok" lets the second one
    // through. With "fail,late-fail" three calls are expected, the last two answered by
    // "late-fail".
    std::wstring answers = L"ok";                     // the stand-in's, call by call
};

// The call for a runtime in `folder`, as the loader makes it: check for a
// running instance, the runtime's kind, the user data folder, no options.
std::wstring installed(const std::wstring& folder, const std::wstring& data = L"@\\profile") {
    return folder + L"|1|0|" + data + L"|0";
}
std::wstring fixed(const std::wstring& folder, const std::wstring& data = L"@\\profile") {
    // Differs from installed in the kind only, so a fixed folder wrongly passed on as an installed
    // runtime fails the layout even though the folder is right.
    return folder + L"|1|1|" + data + L"|0";
}
std::wstring edge_kind(const std::wstring& folder) {
    // The kind is 2 for whatever runtime is chosen while WEBVIEW2_USE_EDGE_VIEW is 1, a Beta
    // runtime or a fixed folder included.
    return folder + L"|1|2|@\\profile|0";
}

// The one result for every case in which no usable runtime is found. It is returned to the caller,
// and the handler is not called.
const HRESULT not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HKEY hklm = HKEY_LOCAL_MACHINE;
const HKEY hkcu = HKEY_CURRENT_USER;

// Edge's own browser, as EdgeUpdate registers it.
void edge_browser(const Machine& m, HKEY root, const std::wstring& version,
                  const std::wstring& location) {
    const std::wstring key =
        std::wstring(edge_update_key) + L"\\Clients\\{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";
    const REGSAM view = root == hklm ? KEY_WOW64_32KEY : 0;
    m.text(root, view, key, L"pv", version);
    // An empty location leaves the value out altogether instead of writing an empty one, which is
    // how a layout gets Edge without a location.
    if (!location.empty()) m.text(root, view, key, L"location", location);
}

// Changes the program's name so that the policy lookup can only succeed if it ignores case, as the
// registry does for value names.
std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
    return text;
}

// A file where the runtime's DLL would be.
void write_file(const std::wstring& path, std::string_view bytes) {
    // Everything before the last backslash is the folder, so the path needs at least one.
    // CREATE_ALWAYS replaces a file that is already there.
    make_folders(path.substr(0, path.rfind(L'\\')));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The registration's folder is its version, read as the loader reads it:
// up to four numbers, each as the C library's wcstoul reads one.
void add_version_layouts(std::vector<Layout>& table) {
    const struct {
        const wchar_t* version;
        bool used;
    } versions[] = {
        {L"86.0.616.0", true},  // the minimum itself
        {L"86.0.615.999", false},
        {L"86.0.622.37", true},  // below the minimum Quiltmark had of its own
        {L"86", false},
        {L"87", true},
        {L"86.1", true},
        {L"86.0.616", true},
        {L"86.0.615", false},
        {L"86.0.616.0.0", true},  // a fifth part changes nothing
        {L"86.0.615.9.9", false},
        {L"121.0.2210.91", true},
        {L"121.0.0.1a", true},  // a number ends at its first non-digit
        {L"86x.1", false},      // and the version with it unless that is a dot
        {L"121_0_0_1", true},
        {L"121..0.1", true},  // an empty part is 0
        {L".121.0.0.1", false},
        {L" 121.0.0.1", true},  // leading blanks and signs as wcstoul takes them
        {L"86. 1", true},
        {L"+121.0.0.1", true},
        {L"-1.0.0.1", true},
        {L"86.0.-616.0", true},
        {L"86.0.4294967297.0", true},  // saturating, not wrapping
        {L"99999999999999999999.0.0.0", true},
        {L"86.00.0616.00", true},  // decimal, leading zeros and all
        {L"0x56.0.616.0", false},
        {L"current", false},
        {L"86,1", false},
    };
    for (const auto& [version, used] : versions) {
        // Must match the folder that Machine::runtime makes for stable in HKEY_LOCAL_MACHINE,
        // since the expected call is built from it. The version is used as the folder's name
        // exactly as written, blanks and signs included.
        const std::wstring folder = std::wstring(L"@\\stable-hklm\\") + version;
        // The lambda keeps only the pointer to a string literal, which outlives the local array. A
        // version that is refused expects three things together: no call, not_found, and that
        // result returned instead of given to the handler.
        table.push_back({"installed version " + to_utf8(version),
                         [version](Machine& m) { m.runtime(stable, hklm, version); },
                         used ? std::vector{installed(folder)} : std::vector<std::wstring>{},
                         used ? S_OK : not_found, !used});
    }
}

// Which channel a ReleaseChannels text lets through: comma-separated numbers
// 0 (stable) to 4 (internal), read as wcstol reads them; any other number is
// stable, an empty entry nothing, the empty text everything.
void add_release_channel_layouts(std::vector<Layout>& table) {
    // Each case installs just the channels that tell two readings apart. "4294967298" is 2 above 2
    // to the power of 32: wrapping would read it as 2 and pick Dev, but it saturates, is no
    // channel, and so means stable. "12" is likewise stable and not 1 and 2, hence nothing on a
    // machine with only Beta. "2;1" ends at the semicolon and lets only Dev through.
    const struct {
        const wchar_t* text;
        std::vector<Ch> installed;
        std::optional<Ch> used;
    } cases[] = {
        {L"2", {stable, dev}, dev},
        {L"0,2", {beta, dev}, dev},
        {L"3,2,1,0", {stable, beta}, stable},  // the search kind orders, not the text
        {L"1,3", {stable}, std::nullopt},
        {L"4", {internal}, internal},
        {L"0,1,2,3", {internal}, std::nullopt},
        {L"x", {stable, beta}, stable},  // not a channel: stable
        {L"12", {beta}, std::nullopt},
        {L"-1", {beta}, std::nullopt},
        {L"4294967298", {stable, dev}, stable},
        {L" 3 ", {stable, canary}, canary},
        {L"+2", {dev}, dev},
        {L"1x", {beta}, beta},
        {L"01", {beta}, beta},
        {L"2;1", {beta}, std::nullopt},
        {L" ", {beta}, std::nullopt},  // a blank entry is 0
        {L"", {beta}, beta},           // every channel
        {L",", {stable}, std::nullopt},
        {L"2,", {beta}, std::nullopt},
        {L"2,,1", {beta}, beta},
    };
    for (const auto& c : cases) {
        // Copied because the layouts run long after this function and its array are gone. The
        // lambda takes its own copy of the vector and of the text.
        const std::vector<Ch> installed_channels = c.installed;
        const std::wstring text = c.text;
        std::vector<std::wstring> calls;
        // No channel expected means the call list stays empty. Otherwise the folder is the one
        // Machine::runtime makes for that channel, as all are installed machine-wide with the same
        // version, leaving the channel as the only difference.
        if (c.used)
            calls.push_back(
                installed(std::wstring(L"@\\") + channel_name[*c.used] + L"-hklm\\121.0.0.1"));
        table.push_back({"WEBVIEW2_RELEASE_CHANNELS='" + to_utf8(text) + "'",
                         [installed_channels, text](Machine& m) {
                             for (Ch channel : installed_channels)
                                 m.runtime(channel, hklm, L"121.0.0.1");
                             m.env(L"WEBVIEW2_RELEASE_CHANNELS", text);
                         },
                         calls, c.used ? S_OK : not_found, !c.used});
    }
}

// The search kind is least stable first only for a text wcstol reads as 1.
void add_search_kind_layouts(std::vector<Layout>& table) {
    // The text is read in decimal and saturates at the limits of a 32-bit long. 4294967297 and
    // -4294967295 would both wrap to 1 and reverse the order, but become the largest and the
    // smallest long instead. "0x1" reads as 0, and "1x" as 1.
    const struct {
        const wchar_t* text;
        bool least_stable_first;
    } cases[] = {
        {L"1", true},   {L"0", false}, {L"2", false},          {L"01", true},
        {L" 1", true},  {L"1x", true}, {L"+1", true},          {L"0x1", false},
        {L"-1", false}, {L"", false},  {L"4294967297", false}, {L"-4294967295", false},
    };
    for (const auto& [text, least] : cases) {
        const std::wstring value = text;
        table.push_back(
            {"WEBVIEW2_CHANNEL_SEARCH_KIND='" + to_utf8(text) + "'",
             [value](Machine& m) {
                 // One stable and one Canary runtime are enough to see the direction. Whichever is
                 // called was looked at first, since both are usable.
                 m.runtime(stable, hklm, L"121.0.0.1");
                 m.runtime(canary, hkcu, L"123.0.0.1");
                 m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", value);
             },
             {installed(least ? L"@\\canary-hkcu\\123.0.0.1" : L"@\\stable-hklm\\121.0.0.1")}});
    }
}

std::vector<Layout> layouts() {
    const std::wstring program = executable_name();
    const std::wstring relative = relative_fixed_folder();
    const std::wstring stable_hklm = L"@\\stable-hklm\\121.0.0.1";
    // Both installed: which comes first tells the search kind.
    const auto stable_and_canary = [](Machine& m) {
        m.runtime(stable, hklm, L"121.0.0.1");
        m.runtime(canary, hkcu, L"123.0.0.1");
    };
    const std::wstring canary_hkcu = L"@\\canary-hkcu\\123.0.0.1";
    // A runtime folder of `length` characters, outside the layout's folder so
    // that its length is known here.
    const auto long_folder = [](std::size_t length) {
        const std::wstring base = long_root() + L"\\";
        return base + std::wstring(length - base.size() - 10, L'z') + L"\\121.0.0.1";
    };
    // Unless a layout says otherwise, it also installs a usable runtime that must not be chosen,
    // so that a wrong decision shows as a different call and not just as a missing one.
    std::vector<Layout> table = {
        // --- installed runtimes, by their ClientState registration ---------
        {"nothing installed", [](Machine&) {}, {}, not_found, true},
        {"the WebView2 Runtime, machine-wide",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm)}},
        {"the WebView2 Runtime, per user",
         [](Machine& m) { m.runtime(stable, hkcu, L"121.0.0.1"); },
         {installed(L"@\\stable-hkcu\\121.0.0.1")}},
        {"machine-wide before per user",
         [](Machine& m) {
             // Written first and newer, yet not chosen: neither the order of writing nor the
             // higher version counts, only the hive.
             m.runtime(stable, hkcu, L"122.0.0.1");
             m.runtime(stable, hklm, L"121.0.0.1");
         },
         {installed(stable_hklm)}},
        {"a machine-wide registration without its files, per user with them",
         [](Machine& m) {
             // Nothing is placed in this folder. The registration is well formed and new enough,
             // so the missing DLL alone makes the search go on.
             m.client_state(stable, hklm, L"@\\gone\\121.0.0.1");
             m.runtime(stable, hkcu, L"121.0.0.1");
         },
         {installed(L"@\\stable-hkcu\\121.0.0.1")}},
        {"a machine-wide registration in the 64-bit registry view only",
         [](Machine& m) {
             // The files are in place and the version is good, which leaves the registry view as
             // the only reason for finding nothing.
             m.place(L"@\\hklm64\\121.0.0.1");
             m.text(hklm, KEY_WOW64_64KEY, Machine::client_state_key(stable), L"EBWebView",
                    L"@\\hklm64\\121.0.0.1");
         },
         {},
         not_found,
         true},
        {"only EdgeUpdate's Clients key (pv, location)",
         [](Machine& m) {
             // Again the runtime itself is complete. Without a ClientState value it is not found,
             // although the version and location would lead straight to it.
             m.place(L"@\\clients\\121.0.0.1");
             m.clients(stable, hklm, L"121.0.0.1", L"@\\clients");
             m.clients(stable, hkcu, L"121.0.0.1", L"@\\clients");
         },
         {},
         not_found,
         true},
        {"ClientState and Clients naming different folders",
         [](Machine& m) {
             m.place(L"@\\clients\\122.0.0.1");
             m.clients(stable, hklm, L"122.0.0.1", L"@\\clients");
             m.runtime(stable, hklm, L"121.0.0.1");
         },
         {installed(stable_hklm)}},
        {"Edge Beta only, per user",
         [](Machine& m) { m.runtime(beta, hkcu, L"121.0.0.1"); },
         {installed(L"@\\beta-hkcu\\121.0.0.1")}},
        {"Edge Dev only",
         [](Machine& m) { m.runtime(dev, hklm, L"121.0.0.1"); },
         {installed(L"@\\dev-hklm\\121.0.0.1")}},
        {"Canary and the WebView2 Runtime: the most stable first",
         [](Machine& m) {
             // Canary has the higher version and is written first, but the channel's rank decides
             // before any version is compared.
             m.runtime(canary, hkcu, L"123.0.0.1");
             m.runtime(stable, hkcu, L"121.0.0.1");
         },
         {installed(L"@\\stable-hkcu\\121.0.0.1")}},
        {"the fifth channel only",
         [](Machine& m) { m.runtime(internal, hklm, L"121.0.0.1"); },
         {installed(L"@\\internal-hklm\\121.0.0.1")}},
        {"Canary before the fifth channel",
         [](Machine& m) {
             m.runtime(internal, hklm, L"124.0.0.1");
             m.runtime(canary, hklm, L"123.0.0.1");
         },
         {installed(L"@\\canary-hklm\\123.0.0.1")}},
        {"too old machine-wide, new enough per user",
         [](Machine& m) {
             // 85 is below the minimum of 86. The check belongs to the single registration, so the
             // search moves on to the per-user one of the same channel before it turns to the next
             // channel.
             m.runtime(stable, hklm, L"85.0.564.40");
             m.runtime(stable, hkcu, L"121.0.0.1");
         },
         {installed(L"@\\stable-hkcu\\121.0.0.1")}},
        {"too old stable, Beta new enough",
         [](Machine& m) {
             m.runtime(stable, hklm, L"85.0.564.40");
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {installed(L"@\\beta-hklm\\121.0.0.1")}},
        {"a registration ending in a backslash has no version",
         [](Machine& m) {
             // The version is what follows the last backslash. Here that is empty and reads as 0,
             // so the runtime is refused as too old even though its files are there.
             m.place(L"@\\slash\\121.0.0.1");
             m.client_state(stable, hklm, L"@\\slash\\121.0.0.1\\");
         },
         {},
         not_found,
         true},
        {"a registration with forward slashes has no version",
         [](Machine& m) {
             m.place(L"@\\fwd\\121.0.0.1");
             // The path is expanded before the slashes are changed, so that the backslashes of the
             // layout's own folder change too. With none left, there is no last part to read a
             // version from.
             m.client_state(stable, hklm, replace_all(m.path(L"@\\fwd\\121.0.0.1"), L"\\", L"/"));
         },
         {},
         not_found,
         true},
        {"a REG_EXPAND_SZ registration is not expanded",
         [](Machine& m) {
             m.place(L"@\\expand\\121.0.0.1");
             // The variable is really set and leads to the DLL placed above, so expanding the
             // registration would find a runtime. That none is found shows that the text is used
             // as it stands.
             SetEnvironmentVariableW(L"QM_DISCOVERY_ROOT", m.path(L"@").c_str());
             m.client_state(stable, hklm, L"%QM_DISCOVERY_ROOT%\\expand\\121.0.0.1", REG_EXPAND_SZ);
             m.place(L"@\\expanded\\121.0.0.1");
         },
         {},
         not_found,
         true},
        {"a registration's type is not looked at",
         [](Machine& m) {
             m.place(L"@\\binary\\121.0.0.1");
             // Writes the same bytes as a text value, null included, and only the type differs.
             // The runtime is found, so the bytes are read without regard to the type.
             m.client_state(stable, hklm, L"@\\binary\\121.0.0.1", REG_BINARY);
         },
         {installed(L"@\\binary\\121.0.0.1")}},
        {"a REG_DWORD registration, Beta installed",
         [](Machine& m) {
             const DWORD value = 0x310032;
             Machine::raw(hklm, KEY_WOW64_32KEY, Machine::client_state_key(stable), L"EBWebView",
                          REG_DWORD, &value, sizeof value);
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {installed(L"@\\beta-hklm\\121.0.0.1")}},
        {"an empty registration, Beta installed",
         [](Machine& m) {
             // Writes a value that holds only the null. It names no folder and is treated like a
             // missing registration, so the next channel gets its turn.
             m.client_state(stable, hklm, L"");
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {installed(L"@\\beta-hklm\\121.0.0.1")}},
        {"a registration of MAX_PATH - 1 characters",
         [long_folder](Machine& m) {
             // MAX_PATH is 260, so 259 characters and the null just fit. This layout and the next
             // mark the two sides of that limit.
             const std::wstring folder = long_folder(MAX_PATH - 1);
             m.place(folder);
             m.client_state(stable, hklm, folder);
         },
         {installed(long_folder(MAX_PATH - 1))}},
        {"a registration of MAX_PATH characters is passed over",
         [long_folder](Machine& m) {
             // One character more than fits. The DLL is there and Beta is chosen all the same, so
             // a registration that is too long is skipped and not cut short.
             const std::wstring folder = long_folder(MAX_PATH);
             m.place(folder);
             m.client_state(stable, hklm, folder);
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {installed(L"@\\beta-hklm\\121.0.0.1")}},
        {"a registered DLL that does not load: no other runtime is tried",
         [](Machine& m) {
             // The file's presence settles the choice, and its content is looked at only on
             // loading. A failure at that point is final, so the usable Beta runtime is not called
             // and the load error reaches the caller.
             write_file(m.path(L"@\\broken\\121.0.0.1") + dll_tail, "not a DLL");
             m.client_state(stable, hklm, L"@\\broken\\121.0.0.1");
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {},
         HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT),
         true},
        {"a registered DLL without the entry point",
         [](Machine& m) {
             const std::wstring dll = m.path(L"@\\no-entry\\121.0.0.1") + dll_tail;
             make_folders(dll.substr(0, dll.rfind(L'\\')));
             wchar_t system[MAX_PATH] = {};
             GetSystemDirectoryW(system, MAX_PATH);
             // A system DLL loads without trouble but does not export what the runtime must. The
             // failure thus comes from looking up the entry point, which gives a different error
             // from that of a file that does not load.
             CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), dll.c_str(), FALSE);
             m.client_state(stable, hklm, L"@\\no-entry\\121.0.0.1");
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {},
         HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
         true},
        {"a folder where the DLL would be, Beta installed",
         [](Machine& m) {
             // Creates a folder under the DLL's own name. It does not count as the file being
             // present, so the search goes on to Beta, unlike the broken file above, which ends
             // it.
             make_folders(m.path(L"@\\folder\\121.0.0.1") + dll_tail);
             m.client_state(stable, hklm, L"@\\folder\\121.0.0.1");
             m.runtime(beta, hklm, L"121.0.0.1");
         },
         {installed(L"@\\beta-hklm\\121.0.0.1")}},
        // --- a fixed-version folder ----------------------------------------
        {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER before an installed runtime",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.place(L"@\\fixed");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed");
         },
         {fixed(L"@\\fixed")}},
        {"a fixed folder without a runtime: none, no other",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // This folder is never made. Naming a fixed folder is a final decision, so the
             // installed runtime does not step in for it.
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\empty");
         },
         {},
         not_found,
         true},
        {"a relative fixed folder is in the program's folder",
         [relative](Machine& m) {
             // The files go to the program's folder, while the variable gets the bare name. The
             // logged "$" then proves where the relative name was looked for.
             m.place(L"$\\" + relative);
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", relative);
         },
         {fixed(L"$\\" + relative)}},
        {"a fixed folder with forward slashes is relative",
         [](Machine& m) {
             m.place(L"@\\fixed");
             // The same folder would be found if it were written with backslashes. Only a path in
             // the backslash form is taken as absolute here, and this one is looked for below the
             // program's folder instead.
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                   replace_all(m.path(L"@\\fixed"), L"\\", L"/"));
         },
         {},
         not_found,
         true},
        {"a fixed folder ending in a backslash",
         [](Machine& m) {
             m.place(L"@\\fixed");
             // The expected call has no backslash at the end, because the log keeps one if the
             // folder and the tail are joined with two. The layout therefore also checks how they
             // are joined.
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed\\");
         },
         {fixed(L"@\\fixed")}},
        {"a fixed folder inside an Edge install",
         [](Machine& m) {
             m.place(L"@\\Edge\\Application\\121.0.0.1");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\Edge\\Application\\121.0.0.1");
         },
         {fixed(L"@\\Edge\\Application\\121.0.0.1")}},
        {"a fixed folder whose DLL does not load",
         [](Machine& m) {
             write_file(m.path(L"@\\fixed-broken") + dll_tail, "not a DLL");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed-broken");
         },
         {},
         HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT),
         true},
        {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER set empty: installed, the policy not read",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.place(L"@\\fixed");
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed");
             // Being set is what counts, not having content. The empty variable ends the lookup
             // before the policy is read, and as it names no folder the installed runtime is used.
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"");
         },
         {installed(stable_hklm)}},
        {"the variable before the policy",
         [](Machine& m) {
             m.place(L"@\\fixed-a");
             m.place(L"@\\fixed-b");
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed-b");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed-a");
         },
         {fixed(L"@\\fixed-a")}},
        {"the BrowserExecutableFolder policy for every program",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.place(L"@\\fixed");
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed");
         },
         {fixed(L"@\\fixed")}},
        {"the policy for this program, per user, its name in any case",
         [program](Machine& m) {
             m.place(L"@\\fixed");
             m.policy(hkcu, L"BrowserExecutableFolder", upper(program).c_str(), L"@\\fixed");
         },
         {fixed(L"@\\fixed")}},
        {"the key's default value before this program's value",
         [program](Machine& m) {
             m.place(L"@\\fixed-a");
             m.place(L"@\\fixed-b");
             m.policy(hklm, L"BrowserExecutableFolder", program.c_str(), L"@\\fixed-b");
             // Within one hive the order is the key's default value, then the value named after
             // the program, then "*". This layout and the next check the two steps in turn.
             m.policy(hklm, L"BrowserExecutableFolder", nullptr, L"@\\fixed-a");
         },
         {fixed(L"@\\fixed-a")}},
        {"this program's value before '*'",
         [program](Machine& m) {
             m.place(L"@\\fixed-a");
             m.place(L"@\\fixed-b");
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed-b");
             m.policy(hklm, L"BrowserExecutableFolder", program.c_str(), L"@\\fixed-a");
         },
         {fixed(L"@\\fixed-a")}},
        {"machine-wide '*' before this program's per-user value",
         [program](Machine& m) {
             m.place(L"@\\fixed-a");
             m.place(L"@\\fixed-b");
             // All names are tried in the machine-wide hive before the per-user one is opened. A
             // general machine-wide value therefore beats a specific per-user one.
             m.policy(hkcu, L"BrowserExecutableFolder", program.c_str(), L"@\\fixed-b");
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed-a");
         },
         {fixed(L"@\\fixed-a")}},
        {"an empty policy value counts: installed, the per-user one not read",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.place(L"@\\fixed");
             // Like the empty variable, an empty policy value is an answer. It ends the search
             // through names and hives, and the per-user folder is not reached.
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"");
             m.policy(hkcu, L"BrowserExecutableFolder", L"*", L"@\\fixed");
         },
         {installed(stable_hklm)}},
        {"a REG_EXPAND_SZ policy is expanded",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.place(L"@\\fixed");
             SetEnvironmentVariableW(L"QM_DISCOVERY_ROOT", m.path(L"@").c_str());
             // Written with text, as policy has no parameter for the type. Here the variable is
             // expanded, in contrast to the ClientState registration of the same type.
             m.text(hklm, 0, Machine::policy_key(L"BrowserExecutableFolder"), L"*",
                    L"%QM_DISCOVERY_ROOT%\\fixed", REG_EXPAND_SZ);
         },
         {fixed(L"@\\fixed")}},
        {"a REG_DWORD BrowserExecutableFolder is passed over",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             Machine::policy_dword(hklm, L"BrowserExecutableFolder", L"*", 1);
         },
         {installed(stable_hklm)}},
        {"a policy of MAX_PATH - 1 characters is taken",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // "C:\" and 256 more characters make 259, which still fits with the null. The folder
             // does not exist, so not_found instead of the installed runtime is the sign that the
             // value was taken.
             m.policy(hklm, L"BrowserExecutableFolder", L"*",
                      L"C:\\" + std::wstring(MAX_PATH - 4, L'x'));
         },
         {},
         not_found,
         true},
        {"a policy of MAX_PATH characters is passed over",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // Now 260 characters, one too many. The value is treated as absent, so the installed
             // runtime is used again.
             m.policy(hklm, L"BrowserExecutableFolder", L"*",
                      L"C:\\" + std::wstring(MAX_PATH - 3, L'x'));
         },
         {installed(stable_hklm)}},
        {"a value too long for this program, then '*'",
         [program](Machine& m) {
             m.place(L"@\\fixed");
             // Its 403 characters rule out only this one value. The lookup goes on with the next
             // name in the same key and finds "*".
             m.policy(hklm, L"BrowserExecutableFolder", program.c_str(),
                      L"C:\\" + std::wstring(400, L'x'));
             m.policy(hklm, L"BrowserExecutableFolder", L"*", L"@\\fixed");
         },
         {fixed(L"@\\fixed")}},
        {"a variable has no length limit",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // 303 characters, more than a policy may have. That the result is not_found and not
             // the installed runtime shows that the variable was taken in full.
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\" + std::wstring(300, L'x'));
         },
         {},
         not_found,
         true},
        {"a fixed folder before ReleaseChannels",
         [](Machine& m) {
             m.place(L"@\\fixed");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed");
             // Channel 3 is Canary, which is not installed. The channels sort out installed
             // runtimes only, so a fixed folder is used regardless.
             m.env(L"WEBVIEW2_RELEASE_CHANNELS", L"3");
         },
         {fixed(L"@\\fixed")}},
        // --- the user data folder ------------------------------------------
        {"WEBVIEW2_USER_DATA_FOLDER replaces the caller's",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.env(L"WEBVIEW2_USER_DATA_FOLDER", L"@\\env-data");
         },
         {installed(stable_hklm, L"@\\env-data")}},
        {"WEBVIEW2_USER_DATA_FOLDER set empty",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // The empty text takes the place of the caller's folder and is passed on as empty,
             // not as null. The expected line has nothing between the bars.
             m.env(L"WEBVIEW2_USER_DATA_FOLDER", L"");
         },
         {installed(stable_hklm, L"")}},
        {"WEBVIEW2_USER_DATA_FOLDER passed as it is, relative or long",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // Of 309 characters and without a drive, yet expected unchanged: this folder is
             // neither made absolute nor measured against MAX_PATH.
             m.env(L"WEBVIEW2_USER_DATA_FOLDER", L"relative\\" + std::wstring(300, L'u'));
         },
         {installed(stable_hklm, L"relative\\" + std::wstring(300, L'u'))}},
        {"the UserDataFolder policy for this program",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.policy(hkcu, L"UserDataFolder", program.c_str(), L"@\\policy-data");
         },
         {installed(stable_hklm, L"@\\policy-data")}},
        {"no UserDataFolder policy for every program",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // "*" is not read for this policy, unlike for BrowserExecutableFolder, so the
             // caller's folder stays. The key's default value, in a layout below, does count.
             m.policy(hklm, L"UserDataFolder", L"*", L"@\\policy-data");
         },
         {installed(stable_hklm)}},
        {"'*' passed over, this program's per-user value taken",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.policy(hklm, L"UserDataFolder", L"*", L"@\\star-data");
             m.policy(hkcu, L"UserDataFolder", program.c_str(), L"@\\policy-data");
         },
         {installed(stable_hklm, L"@\\policy-data")}},
        {"the UserDataFolder policy's default value",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.policy(hklm, L"UserDataFolder", nullptr, L"@\\policy-data");
         },
         {installed(stable_hklm, L"@\\policy-data")}},
        {"an empty UserDataFolder policy: none at all",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // An empty policy differs from an empty variable. The runtime gets a null folder,
             // logged as "(null)", and the caller's own folder is dropped as well.
             m.policy(hklm, L"UserDataFolder", program.c_str(), L"");
         },
         {installed(stable_hklm, L"(null)")}},
        {"a REG_EXPAND_SZ UserDataFolder is expanded",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             SetEnvironmentVariableW(L"QM_DISCOVERY_ROOT", m.path(L"@").c_str());
             m.text(hklm, 0, Machine::policy_key(L"UserDataFolder"), program.c_str(),
                    L"%QM_DISCOVERY_ROOT%\\x-data", REG_EXPAND_SZ);
         },
         {installed(stable_hklm, L"@\\x-data")}},
        {"a REG_DWORD UserDataFolder is passed over",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             Machine::policy_dword(hklm, L"UserDataFolder", program.c_str(), 5);
         },
         {installed(stable_hklm)}},
        {"the variable before the UserDataFolder policy",
         [program](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.policy(hklm, L"UserDataFolder", program.c_str(), L"@\\policy-data");
             m.env(L"WEBVIEW2_USER_DATA_FOLDER", L"@\\env-data");
         },
         {installed(stable_hklm, L"@\\env-data")}},
        {"no folder from the caller",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm, L"(null)")},
         S_OK,
         false,
         nullptr},
        {"a fixed folder with WEBVIEW2_USER_DATA_FOLDER",
         [](Machine& m) {
             m.place(L"@\\fixed");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed");
             m.env(L"WEBVIEW2_USER_DATA_FOLDER", L"@\\env-data");
         },
         {fixed(L"@\\fixed", L"@\\env-data")}},
        // --- channels and their order, by policy ---------------------------
        {"least stable first with WEBVIEW2_RELEASE_CHANNELS=0,2",
         [](Machine& m) {
             // Canary would be first in this order, but 0,2 leaves only stable and Dev. Of these
             // Dev is the less stable, so the filter and the order are seen working together.
             m.runtime(stable, hklm, L"121.0.0.1");
             m.runtime(dev, hklm, L"122.0.0.1");
             m.runtime(canary, hklm, L"123.0.0.1");
             m.env(L"WEBVIEW2_RELEASE_CHANNELS", L"0,2");
             m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
         },
         {installed(L"@\\dev-hklm\\122.0.0.1")}},
        {"least stable first puts the fifth channel first",
         [](Machine& m) {
             m.runtime(canary, hklm, L"123.0.0.1");
             m.runtime(internal, hklm, L"124.0.0.1");
             m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
         },
         {installed(L"@\\internal-hklm\\124.0.0.1")}},
        {"the ReleaseChannels policy",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.runtime(dev, hklm, L"122.0.0.1");
             m.policy(hklm, L"ReleaseChannels", L"*", L"2");
         },
         {installed(L"@\\dev-hklm\\122.0.0.1")}},
        {"a REG_DWORD ReleaseChannels is passed over",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.runtime(dev, hklm, L"122.0.0.1");
             // Read as a channel number it would choose Dev. The value must be text to count,
             // while ChannelSearchKind accepts a DWORD as well.
             Machine::policy_dword(hklm, L"ReleaseChannels", L"*", 2);
         },
         {installed(stable_hklm)}},
        {"WEBVIEW2_RELEASE_CHANNELS set empty: every channel, the policy not read",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             m.runtime(dev, hklm, L"122.0.0.1");
             m.policy(hklm, L"ReleaseChannels", L"*", L"2");
             m.env(L"WEBVIEW2_RELEASE_CHANNELS", L"");
         },
         {installed(stable_hklm)}},
        {"an empty ReleaseChannels policy: every channel",
         [](Machine& m) {
             m.runtime(beta, hklm, L"122.0.0.1");
             m.policy(hklm, L"ReleaseChannels", L"*", L"");
         },
         {installed(L"@\\beta-hklm\\122.0.0.1")}},
        {"the older WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             // The last but one of four sources. WEBVIEW2_CHANNEL_SEARCH_KIND comes first, then
             // the ChannelSearchKind policy, then this variable, then the ReleaseChannelPreference
             // policy. The first that is present decides, even with a value other than 1.
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
         },
         {installed(canary_hkcu)}},
        {"WEBVIEW2_CHANNEL_SEARCH_KIND=0 before WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0");
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
         },
         {installed(stable_hklm)}},
        {"WEBVIEW2_CHANNEL_SEARCH_KIND set empty: the rest not read",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             Machine::policy_dword(hklm, L"ChannelSearchKind", L"*", 1);
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
             // Empty reads as 0, most stable first. Two other sources say 1, so picking Canary
             // would mean that one of them had been read after all.
             m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"");
         },
         {installed(stable_hklm)}},
        {"the ChannelSearchKind policy as REG_DWORD",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             Machine::policy_dword(hklm, L"ChannelSearchKind", L"*", 1);
         },
         {installed(canary_hkcu)}},
        {"the ChannelSearchKind policy as text, per user",
         [stable_and_canary, program](Machine& m) {
             stable_and_canary(m);
             m.policy(hkcu, L"ChannelSearchKind", program.c_str(), L"1");
         },
         {installed(canary_hkcu)}},
        {"a ChannelSearchKind policy of 0 before WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             Machine::policy_dword(hklm, L"ChannelSearchKind", L"*", 0);
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
         },
         {installed(stable_hklm)}},
        {"a ChannelSearchKind policy that is no number counts",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             // The text reads as 0 and still ends the search. If it were treated as missing, the
             // variable below would put Canary first.
             m.policy(hklm, L"ChannelSearchKind", L"*", L"x");
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
         },
         {installed(stable_hklm)}},
        {"per value name: this program's text 0 before a DWORD 1 for '*'",
         [stable_and_canary, program](Machine& m) {
             stable_and_canary(m);
             m.policy(hklm, L"ChannelSearchKind", program.c_str(), L"0");
             // The program's name comes before "*" whatever type either value has. Looking for all
             // DWORDs first and texts afterwards would choose Canary here.
             Machine::policy_dword(hklm, L"ChannelSearchKind", L"*", 1);
         },
         {installed(stable_hklm)}},
        {"a REG_QWORD ChannelSearchKind is passed over",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             const unsigned long long one = 1;
             // A 64-bit 1 would mean least stable first if it were read. Only text and DWORD
             // values are accepted, so the default order remains.
             Machine::raw(hklm, 0, Machine::policy_key(L"ChannelSearchKind"), L"*", REG_QWORD, &one,
                          sizeof one);
         },
         {installed(stable_hklm)}},
        {"a DWORD ChannelSearchKind of 0xFFFFFFFF",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             Machine::policy_dword(hklm, L"ChannelSearchKind", nullptr, 0xFFFFFFFF);
         },
         {installed(stable_hklm)}},
        {"the ReleaseChannelPreference policy's default value",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             Machine::policy_dword(hkcu, L"ReleaseChannelPreference", nullptr, 1);
         },
         {installed(canary_hkcu)}},
        {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=0 before its policy",
         [stable_and_canary](Machine& m) {
             stable_and_canary(m);
             m.policy(hkcu, L"ReleaseChannelPreference", L"*", L"1");
             m.env(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"0");
         },
         {installed(stable_hklm)}},
        // --- Edge's browser in the WebView2 Runtime's place ----------------
        {"WEBVIEW2_USE_EDGE_VIEW=1: Edge before the WebView2 Runtime",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             // Edge takes the place of the stable channel, ahead of the others in the default
             // order. The folder called is the location with the version added.
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge");
             m.runtime(stable, hklm, L"121.0.0.1");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\edge\\125.0.0.1")}},
        {"WEBVIEW2_USE_EDGE_VIEW=1 without Edge: no WebView2 Runtime either",
         [](Machine& m) {
             m.runtime(stable, hklm, L"121.0.0.1");
             // With the variable at 1 the WebView2 Runtime's registration is not looked at, so a
             // machine with nothing else counts as empty.
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {},
         not_found,
         true},
        {"WEBVIEW2_USE_EDGE_VIEW only when it is 1",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge");
             m.runtime(stable, hklm, L"121.0.0.1");
             // Compared as text, not read as a number. For WEBVIEW2_CHANNEL_SEARCH_KIND the same
             // "01" does count as 1.
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"01");
         },
         {installed(stable_hklm)}},
        {"Edge is not looked at otherwise",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge");
         },
         {},
         not_found,
         true},
        {"Edge per user, its location ending in a backslash",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             // The backslash must not be doubled when the version is added. The expected folder
             // has a single one, and the comparison with the log is exact.
             edge_browser(m, hkcu, L"125.0.0.1", L"@\\edge\\");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\edge\\125.0.0.1")}},
        {"Edge machine-wide without files, per user with them",
         [](Machine& m) {
             m.place(L"@\\edge-user\\125.0.0.1");
             // No files are placed under this location. Edge is looked for in both hives like any
             // channel, so the per-user one is used.
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge-machine");
             edge_browser(m, hkcu, L"125.0.0.1", L"@\\edge-user");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\edge-user\\125.0.0.1")}},
        {"Edge too old: Beta, told it is Edge's",
         [](Machine& m) {
             // The files are there, and only the version, below 86, rules Edge out. The next
             // channel is chosen, and the kind stays 2 because it follows from the variable and
             // not from the runtime found.
             m.place(L"@\\edge\\85.0.0.1");
             edge_browser(m, hklm, L"85.0.0.1", L"@\\edge");
             m.runtime(beta, hklm, L"121.0.0.1");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\beta-hklm\\121.0.0.1")}},
        {"Edge without a location",
         [](Machine& m) {
             edge_browser(m, hklm, L"125.0.0.1", L"");
             m.runtime(beta, hklm, L"121.0.0.1");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\beta-hklm\\121.0.0.1")}},
        {"Edge last when least stable first",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge");
             m.runtime(canary, hklm, L"123.0.0.1");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
             // Turning the order round moves Edge to the end together with the stable place it
             // holds, so Canary is reached before it.
             m.env(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
         },
         {edge_kind(L"@\\canary-hklm\\123.0.0.1")}},
        {"Edge is release channel 0",
         [](Machine& m) {
             m.place(L"@\\edge\\125.0.0.1");
             edge_browser(m, hklm, L"125.0.0.1", L"@\\edge");
             m.runtime(canary, hklm, L"123.0.0.1");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
             m.env(L"WEBVIEW2_RELEASE_CHANNELS", L"0");
         },
         {edge_kind(L"@\\edge\\125.0.0.1")}},
        {"a fixed folder told it is Edge's",
         [](Machine& m) {
             m.place(L"@\\fixed");
             m.env(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"@\\fixed");
             m.env(L"WEBVIEW2_USE_EDGE_VIEW", L"1");
         },
         {edge_kind(L"@\\fixed")}},
        // --- the call, and once more after a failure -----------------------
        {"the runtime fails: once more, then its failure is returned",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         E_FAIL,
         true,
         L"@\\profile",
         L"fail"},
        {"the runtime fails once",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         S_OK,
         false,
         L"@\\profile",
         L"fail,ok"},
        {"the runtime's answer is a failure: once more",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         E_FAIL,
         false,
         L"@\\profile",
         L"late-fail"},
        {"a failed answer from the loop, then a good one",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         S_OK,
         false,
         L"@\\profile",
         L"async-fail,async-ok"},
        {"two failed answers from the loop",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         E_FAIL,
         false,
         L"@\\profile",
         L"async-fail"},
        {"a failed call, then failed answers: the answer gets its own once more",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm), installed(stable_hklm)},
         E_FAIL,
         false,
         L"@\\profile",
         L"fail,late-fail"},
        {"a failed answer, then a failed call: the handler gets it",
         [](Machine& m) { m.runtime(stable, hklm, L"121.0.0.1"); },
         {installed(stable_hklm), installed(stable_hklm)},
         E_FAIL,
         false,
         L"@\\profile",
         L"late-fail,fail"},
    };
    // The generated layouts join the end of the same table and run like the written ones. The
    // position in the table becomes part of the folder and log names, so no two layouts share
    // them.
    add_version_layouts(table);
    add_release_channel_layouts(table);
    add_search_kind_layouts(table);
    return table;
}

TEST(RuntimeDiscovery, EachLayoutAsMicrosoftsLoaderDoesIt) {
    // With no buffer the call returns the length needed, or 0 if the variable is not set. Whatever
    // its value, a set variable turns the printing on, "0" included.
    const bool print = GetEnvironmentVariableW(L"QM_DISCOVERY_PRINT", nullptr, 0) > 0;
    struct Way {
        const char* who;
        Start start;
    };
    std::vector<Way> ways = {{"Quiltmark", &create_environment_builtin}};
    if (const auto reference = reference_loader())
        ways.push_back({"Microsoft's loader", *reference});
    const std::vector<Layout> table = layouts();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Layout& layout = table[i];
        // The handler is expected not to be called when the result is returned, and to be called
        // exactly once in all other cases.
        const Outcome expected{layout.calls, layout.result, layout.returned ? 0 : 1};
        for (std::size_t way = 0; way < ways.size(); ++way) {
            // Done before each run, the first one included, so that neither the surrounding
            // environment nor an earlier layout has a say in the result.
            clear_machine();
            // Each run on a machine of its own: a DLL loaded by one is not in another's way.
            const std::wstring id = std::to_wstring(i) + L"-" + std::to_wstring(way);
            Machine machine(test_root() + L"\\" + id);
            // Also creates the common test folder as a parent. The log is written there, outside
            // the layout's own folder, so this has to come before the run.
            make_folders(machine.path(L"@"));
            layout.arrange(machine);
            const Outcome seen = run(ways[way].start, machine, layout.user_data_folder,
                                     layout.answers, test_root() + L"\\log-" + id + L".txt");
            if (print)
                std::printf("%s, %s:\n%s\n", layout.what.c_str(), ways[way].who,
                            describe(seen).c_str());
            // A mismatch is reported and the loop goes on, so one run shows every layout that
            // differs, and the removal below still takes place.
            EXPECT_TRUE(seen == expected) << layout.what << ", " << ways[way].who << ":\n"
                                          << describe(seen) << "\nexpected:\n"
                                          << describe(expected);
        }
    }
    clear_machine();
    remove_tree(test_root());
    // The long and the relative folders lie outside the test's own folder and have to be removed
    // by name. If no layout made them, remove_tree finds nothing and does nothing.
    remove_tree(long_root());
    remove_tree(executable_folder() + L"\\" + relative_fixed_folder());
}

}  // namespace
}  // namespace qm::shell::webview2
