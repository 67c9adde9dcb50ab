/*
 * Asks for a destination directory and hands it back only when the dialog ends with IDOK. The
 * proposal is replaced either by the folder chooser or by the edit's text on OK, and both pass
 * through DestPathAsChosen. Acceptability is tested only on OK, so a browsed folder is tested then
 * too.
 */
#include "dlg_dest_path.h"

#include <utility>

#include "app/dest_path_text.h"
#include "choose_dir_dlg.h"
#include "resource.h"
#include "run/install_run.h"

namespace kest {

std::optional<std::string> RunDestPathDialog(HWND owner, const CDestPathArgs& args) {
    CDlgDestPath dialog(args.groupName, args.proposedPath);
    // A dialog that could not be created returns -1 and so counts as no answer, like Cancel.
    if (dialog.DoModal(owner) != IDOK) return std::nullopt;
    return dialog.GetChosenPath();
}

CDlgDestPath::CDlgDestPath(std::string groupName, std::string destPath)
    : CDialog(IDD_DEST_PATH), m_groupName(std::move(groupName)), m_destPath(std::move(destPath)) {}

BOOL CDlgDestPath::OnInitDialog() {
    CenterWindow();
    SetItemText(IDC_DEST_PATH, m_destPath);
    SetItemText(IDC_DEST_TEXT, NameFileGroupInText(GetItemText(IDC_DEST_TEXT), m_groupName));
    // Held in a member because the button goes on using the bitmap after this call.
    if (!m_folderBitmap)
        m_folderBitmap.Reset(LoadBitmapA(ProgramInstance(), MAKEINTRESOURCEA(IDB_FOLDER)));
    SendDlgItemMessageA(Handle(), IDC_BROWSE, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(m_folderBitmap.Get()));
    return TRUE;  // the focus goes to the first tab stop, OK
}

void CDlgDestPath::OnOK() {
    const std::string chosen = DestPathAsChosen(GetItemText(IDC_DEST_PATH));
    if (!DestPathIsAcceptable(chosen)) {
        // The field keeps what was typed, selected, so that it can be corrected at once.
        MessageBoxA(Handle(), kDestPathNotFullText, ProgramCaption().c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        HWND edit = Item(IDC_DEST_PATH);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    // Stored before the dialog ends: RunDestPathDialog reads the member, not the edit, which is
    // gone by then.
    SetChosenPath(chosen);
    EndDialog(IDOK);
}

bool CDlgDestPath::OnCommand(WORD id, WORD code, HWND) {
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return false;
}

void CDlgDestPath::OnBrowse() {
    // The chooser starts from no particular folder, not from the text in the edit.
    std::string path;
    CChooseDirDlg chooser;
    // On cancel or failure, the earlier destination and the edit's text both stay.
    if (chooser.ChooseDirectory(path, Handle(), FALSE, "Please select the destination directory"))
        SetChosenPath(path);
}

void CDlgDestPath::SetChosenPath(const std::string& path) {
    m_destPath = DestPathAsChosen(path);
    SetItemText(IDC_DEST_PATH, m_destPath);
}

}  // namespace kest
