# The layers of the build and the rule between them, checked when configuring.
#
#   leaf        leaf/       BER and text forms: links nothing
#   foundation  winui/      the class layer over Win32: system libraries only
#   product     snmp/ printer/ common/ plugin/ status/ uninstall/
#   stand-ins   platform/   beside the product, in place of what we lack
#
# A portable target (lumet_portable) links no Windows library and no target
# that is not portable itself, the leaf aside, but for a seam (lumet_seam):
# a small target with one implementation per system behind one header. The product reaches a
# stand-in only through its C interface (ovsnmp, kestrel, ovw_client,
# qxapi_interface); a stand-in uses of the product only the declared
# interfaces (lumet_product_keys, unwindle_interface). Tests and tools are
# free.

set(LUMET_SYSTEM_LIBRARIES user32 gdi32 kernel32 comctl32 advapi32 ws2_32 version psapi shell32 ole32 oleaut32
    comdlg32 winspool uuid bcrypt crypt32)
set(LUMET_STANDIN_INTERFACES ovsnmp kestrel ovw_client qxapi_interface)
set(LUMET_PRODUCT_INTERFACES lumet_product_keys unwindle_interface)

# Marks a target as built natively too.
function(lumet_portable a_target)
  set_property(GLOBAL APPEND PROPERTY LUMET_PORTABLE_TARGETS ${a_target})
endfunction()

# Marks a target as a seam to the system that portable targets may link.
function(lumet_seam a_target)
  set_property(GLOBAL APPEND PROPERTY LUMET_SEAM_TARGETS ${a_target})
endfunction()

# The targets defined under a folder and its subfolders.
function(lumet_targets_under a_dir a_out)
  get_property(targets DIRECTORY ${a_dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${a_dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumet_targets_under(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${a_out} ${targets} PARENT_SCOPE)
endfunction()

# What a target links directly, its usage requirements included.
function(lumet_links a_target a_out)
  get_target_property(type ${a_target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${a_target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(usage ${a_target} INTERFACE_LINK_LIBRARIES)
  if(usage)
    list(APPEND links ${usage})
  endif()
  list(REMOVE_DUPLICATES links)
  set(${a_out} ${links} PARENT_SCOPE)
endfunction()

function(lumet_layer_error a_target a_rule a_link)
  message(FATAL_ERROR "layers: ${a_target} ${a_rule}, but links ${a_link} (see cmake/Layers.cmake)")
endfunction()

function(lumet_check_layers)
  set(product_dirs snmp printer common plugin status uninstall)
  lumet_targets_under(${CMAKE_SOURCE_DIR}/leaf leaf)
  set(foundation)
  if(WIN32)
    lumet_targets_under(${CMAKE_SOURCE_DIR}/winui foundation)
  endif()
  set(product)
  foreach(dir IN LISTS product_dirs)
    lumet_targets_under(${CMAKE_SOURCE_DIR}/${dir} targets)
    list(APPEND product ${targets})
  endforeach()
  lumet_targets_under(${CMAKE_SOURCE_DIR}/platform standins)
  get_property(portable GLOBAL PROPERTY LUMET_PORTABLE_TARGETS)
  get_property(seams GLOBAL PROPERTY LUMET_SEAM_TARGETS)
  list(APPEND portable ${leaf})

  foreach(target IN LISTS leaf)
    lumet_links(${target} links)
    foreach(link IN LISTS links)
      lumet_layer_error(${target} "is the leaf and must link nothing" ${link})
    endforeach()
  endforeach()
  foreach(target IN LISTS foundation)
    lumet_links(${target} links)
    foreach(link IN LISTS links)
      if(NOT link IN_LIST LUMET_SYSTEM_LIBRARIES)
        lumet_layer_error(${target} "is the class layer and must link system libraries only" ${link})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS portable)
    lumet_links(${target} links)
    foreach(link IN LISTS links)
      if(link IN_LIST LUMET_SYSTEM_LIBRARIES)
        lumet_layer_error(${target} "is portable and must link no Windows library" ${link})
      endif()
      # A portable library may use a stand-in's C interface, which the
      # native build makes portable too.
      if(TARGET ${link} AND NOT link IN_LIST portable AND NOT link IN_LIST seams
         AND NOT link IN_LIST LUMET_STANDIN_INTERFACES AND NOT link MATCHES "^Threads::")
        lumet_layer_error(${target} "is portable and must link portable targets only" ${link})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS product)
    lumet_links(${target} links)
    foreach(link IN LISTS links)
      if(link IN_LIST standins AND NOT link IN_LIST LUMET_STANDIN_INTERFACES)
        lumet_layer_error(${target} "is the product and reaches a stand-in only through its C interface" ${link})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS standins)
    lumet_links(${target} links)
    foreach(link IN LISTS links)
      if(link IN_LIST product AND NOT link IN_LIST LUMET_PRODUCT_INTERFACES)
        lumet_layer_error(${target} "is a stand-in and uses only the product's declared interfaces" ${link})
      endif()
    endforeach()
  endforeach()
endfunction()
