# The program's pictures, compiled into kvxgui: ":/bmp1010.svg" and the like (toolbar buttons,
# named by their bitmap number), ":/kvxh_icon.svg" (the program's icon) and ":/logo.svg" (the
# main window's logo). Qt draws them through its SVG image format plugin (Debian: libqt6svg6).
qt_add_resources(kvxgui "kvxh_resources"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources
  FILES
    resources/bmp1001.svg
    resources/bmp1002.svg
    resources/bmp1003.svg
    resources/bmp1004.svg
    resources/bmp1005.svg
    resources/bmp1006.svg
    resources/bmp1008.svg
    resources/bmp1009.svg
    resources/bmp1010.svg
    resources/bmp1012.svg
    resources/bmp1013.svg
    resources/bmp1014.svg
    resources/bmp1025.svg
    resources/bmp1026.svg
    resources/bmp1027.svg
    resources/bmp1028.svg
    resources/bmp1030.svg
    resources/bmp1031.svg
    resources/bmp1032.svg
    resources/bmp1033.svg
    resources/bmp1034.svg
    resources/bmp1037.svg
    resources/bmp1038.svg
    resources/bmp1041.svg
    resources/bmp1050.svg
    resources/bmp1051.svg
    resources/bmp1052.svg
    resources/bmp1053.svg
    resources/bmp1058.svg
    resources/bmp1059.svg
    resources/bmp1065.svg
    resources/bmp1066.svg
    resources/bmp1067.svg
    resources/bmp1068.svg
    resources/bmp1070.svg
    resources/editor_compare.svg
    resources/editor_decrease.svg
    resources/editor_increase.svg
    resources/editor_load_all.svg
    resources/editor_load_one.svg
    resources/editor_open.svg
    resources/editor_read.svg
    resources/editor_save.svg
    resources/editor_store.svg
    resources/kvxh_icon.svg
    resources/plot_export.svg
    resources/plot_frequencies.svg
    resources/plot_step.svg
    resources/plot_view.svg
    resources/logo.svg
)
