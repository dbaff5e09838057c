# Builds the MSI from the install components: stages each component with
# `cmake --install`, writes the WiX source of exactly the staged files (in
# a fixed order, with codes fixed by the version and the file paths), and
# builds it with wixl. The bridge component is the feature that installs by
# default; the demo component is a feature that installs only when asked
# for (ADDLOCAL=ALL), into its own folder demo\.
#
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch> -DVERSION=<x.y.z>
#         -DOUTPUT=<file.msi> -DWIXL=<wixl> [-DDEMO=ON]
#         [-DSTAGED=<dir holding bridge/ and demo/, already staged>]
#         -P buildMsi.cmake
#
# File times in the cabinet come from SOURCE_DATE_EPOCH (1980-01-01, the
# cabinet's earliest date, without it).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/msiCodes.cmake)

set(components bridge)
if(DEMO)
  list(APPEND components demo)
endif()

if(NOT STAGED)
  set(STAGED ${WORK_DIR}/staged)
  file(REMOVE_RECURSE ${STAGED})
  foreach(component IN LISTS components)
    execute_process(
      COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${STAGED}/${component}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

set(epoch 315532800)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
endif()

# A WiX identifier from an installed path (checked unique below).
function(identifier result prefix path)
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(id ${prefix}${id})
  string(LENGTH "${id}" length)
  if(length GREATER 72)
    message(FATAL_ERROR "installed path too long for an MSI identifier: ${path}")
  endif()
  set(${result} ${id} PARENT_SCOPE)
endfunction()

# Every installed path (relative to the install folder), sorted, with the
# component it belongs to and the staged file it comes from.
set(paths)
foreach(component IN LISTS components)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${STAGED}/${component} ${STAGED}/${component}/*)
  if(NOT found)
    message(FATAL_ERROR "component ${component} installs no file")
  endif()
  foreach(path IN LISTS found)
    if(DEFINED componentOf_${path})
      message(FATAL_ERROR "${path} is installed by both ${componentOf_${path}} and ${component}")
    endif()
    if(path MATCHES "[&<>\"']")
      message(FATAL_ERROR "${path}: a character the WiX source would have to escape")
    endif()
    identifier(id c_ ${path})
    if(DEFINED pathOf_${id})
      message(FATAL_ERROR "${path} and ${pathOf_${id}} make the same MSI identifier ${id}")
    endif()
    set(pathOf_${id} ${path})
    set(componentOf_${path} ${component})
    # wixl takes sources relative to its working folder only.
    set(sourceOf_${path} ${component}/${path})
    execute_process(COMMAND touch -h -d @${epoch} ${STAGED}/${component}/${path} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  list(APPEND paths ${found})
endforeach()
list(SORT paths)

set(directoryList "")
foreach(path IN LISTS paths)
  cmake_path(GET path PARENT_PATH dir)
  list(APPEND directoryList "${dir}")
  list(APPEND filesIn_${dir} ${path})
endforeach()
list(REMOVE_DUPLICATES directoryList)
foreach(dir IN LISTS directoryList)
  # Each folder's parents, up to the install folder, hold it.
  while(NOT dir STREQUAL "")
    cmake_path(GET dir PARENT_PATH parent)
    list(APPEND subfoldersOf_${parent} ${dir})
    list(REMOVE_DUPLICATES subfoldersOf_${parent})
    set(dir "${parent}")
  endwhile()
endforeach()

# The Directory, Component and File elements of one folder and its
# subfolders, one component per file.
function(folder_elements result dir indent)
  set(xml "")
  foreach(path IN LISTS filesIn_${dir})
    identifier(id c_ ${path})
    identifier(fileId f_ ${path})
    pelnar_msi_component_guid(guid ${path})
    cmake_path(GET path FILENAME name)
    string(APPEND xml
      "${indent}<Component Id=\"${id}\" Guid=\"${guid}\" Win64=\"yes\">\n"
      "${indent}  <File Id=\"${fileId}\" Name=\"${name}\" Source=\"${sourceOf_${path}}\" KeyPath=\"yes\"/>\n"
      "${indent}</Component>\n")
  endforeach()
  set(subfolders ${subfoldersOf_${dir}})
  list(SORT subfolders)
  foreach(subfolder IN LISTS subfolders)
    identifier(id d_ ${subfolder})
    cmake_path(GET subfolder FILENAME name)
    folder_elements(inner ${subfolder} "${indent}  ")
    string(APPEND xml "${indent}<Directory Id=\"${id}\" Name=\"${name}\">\n${inner}${indent}</Directory>\n")
  endforeach()
  set(${result} "${xml}" PARENT_SCOPE)
endfunction()
folder_elements(directories "" "          ")
string(REGEX REPLACE "\n$" "" directories "${directories}")

foreach(component IN LISTS components)
  set(refs "")
  foreach(path IN LISTS paths)
    if(componentOf_${path} STREQUAL component)
      identifier(id c_ ${path})
      string(APPEND refs "      <ComponentRef Id=\"${id}\"/>\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" ${component}Components "${refs}")
endforeach()
set(demoFeature "")
if(DEMO)
  # Level above the default INSTALLLEVEL (1): off unless asked for.
  string(CONCAT demoFeature
    "    <Feature Id=\"Demo\" Title=\"pelnarZorvaAuth demo\" Level=\"1000\"\n"
    "             Description=\"Stand-ins for the product's client libraries and the login demo, in demo\\.\">\n"
    "${demoComponents}\n"
    "    </Feature>")
endif()

pelnar_msi_product_code(productCode ${VERSION})
cmake_path(GET OUTPUT STEM stem)
set(source ${WORK_DIR}/${stem}.wxs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/pelnarZorvaAuth.wxs.in ${source} @ONLY)
cmake_path(GET OUTPUT PARENT_PATH outputDir)
file(MAKE_DIRECTORY ${outputDir})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${WIXL} -a x64 -o ${OUTPUT} ${source} WORKING_DIRECTORY ${STAGED} COMMAND_ERROR_IS_FATAL ANY)
