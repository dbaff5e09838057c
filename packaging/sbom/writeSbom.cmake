# Writes a CycloneDX 1.5 JSON SBOM of one package: its files as components with their SHA-256 (as built, the bytes
# the packages hold), the libraries it needs and does not bundle as required external components, the tools
# that built it as metadata.tools, and the dependencies between them. Dated by the build's time stamp, its
# serial number a UUID derived from its content: the same bytes from the same inputs.
#   cmake -DOUTPUT=<file.cdx.json> -DNAME=<package> -DTYPE=<its CycloneDX type> -DVERSION=... -DDESCRIPTION=... -DSUPPLIER=... -DLICENSE=<SPDX id>
#         -DDATE=<ISO-8601> "-DTOOLS=<name|version|description>;..."
#         "-DFILES=<bom-ref|name|type|path in package|built file|purl or empty|description>;..."
#         "-DEXTERNAL=<bom-ref|name|version|file name|purl|licence or empty|description>;..."
#         "-DDEPENDENCIES=<bom-ref>=<bom-ref>,<bom-ref>...;..." -P writeSbom.cmake
cmake_minimum_required(VERSION 3.25)  # empty fields kept in lists

function(json_string text result)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Fields of a "a|b|c" entry into the named variables, each as a JSON string (and <name>Text as it is).
function(fields entry)
  string(REPLACE "|" ";" values "${entry}")
  foreach(name IN LISTS ARGN)
    list(POP_FRONT values value)
    json_string("${value}" quoted)
    set(${name} "${quoted}" PARENT_SCOPE)
    set(${name}Text "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

json_string("${LICENSE}" license)
set(licenses "[{\"license\": {\"id\": ${license}}}]")
json_string("${SUPPLIER}" supplier)

set(tools "")
foreach(tool IN LISTS TOOLS)
  fields("${tool}" name version description)
  list(APPEND tools "        {\"type\": \"application\", \"name\": ${name}, \"version\": ${version}, \"description\": ${description}}")
endforeach()
list(JOIN tools ",\n" tools)

set(components "")
foreach(file IN LISTS FILES)
  fields("${file}" ref name type path built purl description)
  if(NOT EXISTS "${builtText}")
    message(FATAL_ERROR "no ${builtText} for the SBOM")
  endif()
  file(SHA256 ${builtText} hash)
  json_string("${VERSION}" version)
  set(optional "")
  if(NOT purlText STREQUAL "")
    set(optional " \"purl\": ${purl},")
  endif()
  list(APPEND components "    {
      \"type\": ${type}, \"bom-ref\": ${ref}, \"name\": ${name}, \"version\": ${version},${optional}
      \"description\": ${description},
      \"supplier\": {\"name\": ${supplier}},
      \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${hash}\"}],
      \"licenses\": ${licenses},
      \"properties\": [{\"name\": \"pelnarZorvaAuth:path\", \"value\": ${path}}, {\"name\": \"pelnarZorvaAuth:bundled\", \"value\": \"true\"}]
    }")
endforeach()
foreach(external IN LISTS EXTERNAL)
  fields("${external}" ref name version fileName purl license description)
  set(optional "")
  if(NOT versionText STREQUAL "")
    string(APPEND optional " \"version\": ${version},")
  endif()
  if(NOT purlText STREQUAL "")
    string(APPEND optional " \"purl\": ${purl},")
  endif()
  if(NOT licenseText STREQUAL "")
    string(APPEND optional " \"licenses\": [{\"license\": {\"id\": ${license}}}],")
  endif()
  list(APPEND components "    {
      \"type\": \"library\", \"bom-ref\": ${ref}, \"name\": ${name},${optional} \"scope\": \"required\",
      \"description\": ${description},
      \"properties\": [{\"name\": \"pelnarZorvaAuth:file\", \"value\": ${fileName}}, {\"name\": \"pelnarZorvaAuth:bundled\", \"value\": \"false\"}]
    }")
endforeach()
list(JOIN components ",\n" components)

set(dependencies "")
foreach(dependency IN LISTS DEPENDENCIES)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${dependency}")
  json_string("${CMAKE_MATCH_1}" ref)
  string(REPLACE "," ";" dependsOn "${CMAKE_MATCH_2}")
  set(quotedRefs "")
  foreach(target IN LISTS dependsOn)
    json_string("${target}" quoted)
    list(APPEND quotedRefs "${quoted}")
  endforeach()
  list(JOIN quotedRefs ", " quotedRefs)
  list(APPEND dependencies "    {\"ref\": ${ref}, \"dependsOn\": [${quotedRefs}]}")
endforeach()
list(JOIN dependencies ",\n" dependencies)

json_string("${NAME}" name)
json_string("${TYPE}" type)
json_string("${VERSION}" version)
json_string("${DESCRIPTION}" description)
json_string("${DATE}" date)
set(body "  \"version\": 1,
  \"metadata\": {
    \"timestamp\": ${date},
    \"tools\": {
      \"components\": [
${tools}
      ]
    },
    \"component\": {
      \"type\": ${type}, \"bom-ref\": ${name}, \"name\": ${name}, \"version\": ${version},
      \"description\": ${description},
      \"supplier\": {\"name\": ${supplier}},
      \"licenses\": ${licenses}
    },
    \"supplier\": {\"name\": ${supplier}}
  },
  \"components\": [
${components}
  ],
  \"dependencies\": [
${dependencies}
  ]
}
")
string(SHA256 contentHash "${body}")
# A name-based UUID of the content, under a namespace of this project's own.
string(UUID serial NAMESPACE 2f6c1b9e-5d0a-4e59-9b43-7a1f0c3e8d21 NAME ${contentHash} TYPE SHA1)
file(WRITE ${OUTPUT}.new "{
  \"$schema\": \"http://cyclonedx.org/schema/bom-1.5.schema.json\",
  \"bomFormat\": \"CycloneDX\",
  \"specVersion\": \"1.5\",
  \"serialNumber\": \"urn:uuid:${serial}\",
${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
