/* The resource and control ids of the saver file: one list for the resource script, the code and
   the tests. Plain macros, since the resource compiler reads this file too. */
#ifndef QUELLMARA_RESOURCE_IDS_H
#define QUELLMARA_RESOURCE_IDS_H

#define IDS_SAVER_NAME 1 /* the name under which the system lists the saver */
#define IDI_SAVER 103    /* the icon group */

#define IDD_CONFIGURATION 2003
#define IDC_SHAPE_COMBO 1000
#define IDC_CONCENTRIC_BOX 1001
#define IDC_CYCLE_COLORS_BOX 1002
#define IDC_COUNT_COMBO 1003
#define IDC_VELOCITY_SLIDER 1004
#define IDC_DETAIL_COMBO 1005
#define IDC_PROCESSOR_COMBO 1006
#define IDC_SIZE_SLIDER 1007
#define IDC_PLAIN_ABOUT_EDIT 1018 /* the about text when no rich-edit control can be made */
#define IDC_PREVIEW 101           /* the live preview, made by the dialog procedure */

#endif
