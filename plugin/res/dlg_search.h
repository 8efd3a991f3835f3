/* The search progress dialog. */
#pragma once

#define IDD_DLG_SEARCH 130
#define IDC_SEARCH_PROGRESS 1001
#define IDC_SEARCH_MESSAGE 1012
