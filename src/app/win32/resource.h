// Resource ids of KestUnpack.exe: dialog templates, controls, icon and bitmap.
#pragma once

// Progress window.
#define IDD_KESTUNPACK_DIALOG 102
#define IDC_OVERALL_PROGRESS 1000
#define IDC_STEP_PROGRESS 1001
#define IDC_LOG 1002

// Program icon.
#define IDR_MAINFRAME 128

// Destination directory dialog and its browse button's picture.
#define IDD_DEST_PATH 129
#define IDB_FOLDER 130
#define IDC_DEST_TEXT 1005
#define IDC_DEST_PATH 1022
#define IDC_BROWSE 1023

// The question about a target that another program holds open.
#define IDD_FILE_IN_USE 131
#define IDC_IN_USE_ICON 1050
#define IDC_IN_USE_TEXT 1051
#define IDC_IN_USE_AT_RESTART 1052

// Old-style directory picker: a save dialog template holding the controls that the system's
// pre-Explorer file dialog requires (the ids of <dlgs.h>).
#define IDD_OLD_FILE_DIR 999
#define IDC_OLD_HELP 1038         /* pshHelp */
#define IDC_OLD_READ_ONLY 1040    /* chx1 */
#define IDC_OLD_CUR_DIR 1088      /* stc1 */
#define IDC_OLD_TYPE_LABEL 1089   /* stc2 */
#define IDC_OLD_NAME_LABEL 1090   /* stc3 */
#define IDC_OLD_DRIVES_LABEL 1091 /* stc4 */
#define IDC_OLD_FILE_LIST 1120    /* lst1 */
#define IDC_OLD_DIR_LIST 1121     /* lst2 */
#define IDC_OLD_TYPE_COMBO 1136   /* cmb1 */
#define IDC_OLD_DRIVE_COMBO 1137  /* cmb2 */
#define IDC_OLD_NAME_EDIT 1152    /* edt1 */
