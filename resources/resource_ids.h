/* Ids shared by the resource scripts and the programs' code. Plain C: windres reads it. */
#ifndef PBO_PATCHER_RESOURCE_IDS_H
#define PBO_PATCHER_RESOURCE_IDS_H

/* Main window (template MAIN_WINDOW) */
#define IDC_VERSION_STEP 0 /* the group box */
#define IDC_BANNER 101
#define IDC_PROGRESS 102
#define IDC_STATUS 103
#define IDC_PERCENT 104
#define IDC_INFORMATION 105
#define IDC_APPLY_PATCH 106

#define IDB_BANNER 104
#define IDI_ERROR_BOX 100 /* icon group with the same pictures as MAINICON */

/* The add-on's name before the word Patch; the end-to-end driver finds the window by it.
   The program carries both texts again as resources (WINDOW_CAPTION and VERSION_STEP of type
   PATCHINFO) and shows those: an author's patch replaces them there. */
#define PATCHER_CAPTION "Wolfram Ridge Mod Patch"
#define PATCHER_VERSION_STEP "Wolfram Ridge Mod 1.08 to 1.09"

/* Information window (template INFO_WINDOW) */
#define IDC_INFO_OK 4001
#define IDC_INFO_LINK 4002
#define IDC_INFO_SCROLLER 4003
#define IDR_CREDITS 3 /* resource type BINRES */

#endif
