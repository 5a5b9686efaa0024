# The manual as the programs open it and as it is installed, laid out in the
# build tree's manual/ (KVX_BUILT_MANUAL_DIR) as in share/kvxh/ under the prefix:
# the pages of docs/, the toolbar pictures and the logo they show from
# ../resources, and a picture of every screen, taken by manual_pictures on the
# simulated demo line whenever the program (and so any screen it links) changes.
set(KVX_MANUAL_PICTURES ${KVX_BUILT_MANUAL_DIR}/docs/pictures)

file(GLOB KVX_MANUAL_RESOURCES RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS resources/*.svg)
set(KVX_MANUAL_STAGED)
foreach(file docs/manual.html docs/manual.css docs/calibration-plugin.md ${KVX_MANUAL_RESOURCES})
  add_custom_command(
    OUTPUT ${KVX_BUILT_MANUAL_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${KVX_BUILT_MANUAL_DIR}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND KVX_MANUAL_STAGED ${KVX_BUILT_MANUAL_DIR}/${file})
endforeach()

add_executable(manual_pictures docs/pictures/manual_pictures.cpp)
target_link_libraries(manual_pictures PRIVATE kvxgui kvxsim_lib kvx_warnings)
file(GLOB KVX_DEMO_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/*)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/manual_pictures.stamp
  COMMAND manual_pictures ${KVX_MANUAL_PICTURES} ${CMAKE_CURRENT_SOURCE_DIR}/demo
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/manual_pictures.stamp
  DEPENDS manual_pictures ${KVX_DEMO_FILES}
  COMMENT "Taking the manual's pictures of the screens"
  VERBATIM)
add_custom_target(kvxh_manual ALL DEPENDS ${KVX_MANUAL_STAGED} ${CMAKE_CURRENT_BINARY_DIR}/manual_pictures.stamp)
