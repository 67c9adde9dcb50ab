#include "choose_dir_dlg.h"

#include <commdlg.h>
#include <shlobj.h>

#include <type_traits>
#include <utility>

#include "com_apartment.h"
#include "dialog.h"
#include "platform/win32/win32_handles.h"
#include "resource.h"

namespace kest {

namespace {

// The shell browser needs COM on the calling thread (the worker, for the destination dialog).
BOOL ChooseWithShellBrowser(std::string& path, HWND parent, const std::string& title) {
    CComApartment com;
    char displayName[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = parent;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(path.c_str());
    // The chosen folder's item list, from the shell's (COM task) allocator.
    const CTaskMemory<std::remove_pointer_t<PIDLIST_ABSOLUTE>> chosen(SHBrowseForFolderA(&info));
    if (!chosen.Get()) return FALSE;  // cancelled
    char directory[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(chosen.Get(), directory)) return FALSE;
    path = directory;
    return TRUE;
}

// The old-style dialog in progress on this thread; its hook finds its object here (the hook
// sees the OPENFILENAME only with WM_INITDIALOG).
thread_local COldFileDirDialog* t_oldDialog = nullptr;

}  // namespace

BOOL CChooseDirDlg::ChooseDirectory(std::string& path, HWND parent, BOOL forceOldStyle,
                                    const std::string& title) {
    try {
        // Every system the program runs on has the shell's browser; the old-style picker stays
        // for callers that ask for it.
        if (forceOldStyle) {
            COldFileDirDialog dialog(parent, path, title);
            std::string directory;
            if (!dialog.DoModal(directory)) return FALSE;
            path = directory;
            return TRUE;
        }
        return ChooseWithShellBrowser(path, parent, title);
    } catch (...) {
        return FALSE;  // out of memory: nothing chosen
    }
}

int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

COldFileDirDialog::COldFileDirDialog(HWND parent, std::string initialDir, std::string title)
    : m_parent(parent), m_initialDir(std::move(initialDir)), m_title(std::move(title)) {}

BOOL COldFileDirDialog::DoModal(std::string& directory) {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_parent;
    ofn.hInstance = ProgramInstance();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = m_initialDir.empty() ? nullptr : m_initialDir.c_str();
    ofn.lpstrTitle = m_title.c_str();
    // No OFN_EXPLORER: the old-style dialog on our own template, driven by our hook.
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_OLD_FILE_DIR);
    ofn.lpfnHook = HookProc;

    COldFileDirDialog* outer = t_oldDialog;
    t_oldDialog = this;
    BOOL ok = GetSaveFileNameA(&ofn);
    t_oldDialog = outer;
    if (!ok || ofn.nFileOffset == 0 || ofn.nFileOffset >= MAX_PATH) return FALSE;
    // The full name is the directory, a separator and "Junk": cut at the separator.
    file[ofn.nFileOffset - 1] = '\0';
    directory = file;
    return TRUE;
}

UINT_PTR CALLBACK COldFileDirDialog::HookProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    COldFileDirDialog* self = t_oldDialog;
    if (!self) return FALSE;
    try {
        if (message == WM_INITDIALOG) {
            self->OnInitDialog(hwnd);
            return FALSE;  // keep the focus where OnInitDialog put it
        }
        if (message == WM_PAINT) self->OnPaint(hwnd);
    } catch (...) {
    }
    return FALSE;  // the system's dialog procedure does the rest, painting included
}

void COldFileDirDialog::OnInitDialog(HWND hwnd) {
    static const int kFileNameHalf[] = {IDC_OLD_TYPE_LABEL, IDC_OLD_NAME_LABEL, IDC_OLD_NAME_EDIT,
                                        IDC_OLD_FILE_LIST, IDC_OLD_TYPE_COMBO};
    for (int id : kFileNameHalf) ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
    SetDlgItemTextA(hwnd, IDC_OLD_NAME_EDIT, "Junk");
    SetFocus(GetDlgItem(hwnd, IDC_OLD_DIR_LIST));
    m_firstPaint = true;
}

void COldFileDirDialog::OnPaint(HWND hwnd) {
    // Once, when the dialog first shows: select the directory list's first line.
    if (!m_firstPaint) return;
    m_firstPaint = false;
    SendDlgItemMessageA(hwnd, IDC_OLD_DIR_LIST, LB_SETCURSEL, 0, 0);
}

}  // namespace kest
