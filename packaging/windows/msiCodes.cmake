# The codes that tie the MSIs of every version together. The upgrade code
# never changes; the product code, the component GUIDs and the package's
# other names are derived from a version or a file path under one fixed
# namespace, so that they stay the same from build to build.
set(PELNAR_MSI_UPGRADE_CODE CF32873F-7368-4438-999C-1B8BEE627BE4)
set(PELNAR_MSI_NAMESPACE 87B54E81-779F-4954-87E9-5D1A3AC7807C)

# The product code of one version: a new version is a new product, which
# the upgrade code lets replace the older one.
function(pelnar_msi_product_code result version)
  string(UUID code NAMESPACE ${PELNAR_MSI_NAMESPACE} NAME "product ${version} x64" TYPE SHA1 UPPER)
  set(${result} ${code} PARENT_SCOPE)
endfunction()

# A component's GUID, fixed by the path its file is installed to: the same
# file keeps its component across versions, as Windows Installer requires.
function(pelnar_msi_component_guid result path)
  string(UUID guid NAMESPACE ${PELNAR_MSI_NAMESPACE} NAME "component ${path}" TYPE SHA1 UPPER)
  set(${result} ${guid} PARENT_SCOPE)
endfunction()
