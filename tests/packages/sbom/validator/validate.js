// Validates CycloneDX JSON SBOMs against the official, strict CycloneDX JSON schema of the CycloneDX version each
// declares, with the validator of the CycloneDX JavaScript library: node validate.js <file.cdx.json>...
// Exits 0 when every file is valid, 1 naming the errors otherwise.
'use strict';
const fs = require('fs');
const CDX = require('@cyclonedx/cyclonedx-library');

async function main(files) {
  let invalid = 0;
  for (const file of files) {
    const bom = JSON.parse(fs.readFileSync(file, 'utf8'));
    // The document's own version field; the library's versions are these same strings ("1.5").
    const version = String(bom.specVersion);
    let errors;
    try {
      errors = await new CDX.Validation.JsonStrictValidator(version).validate(JSON.stringify(bom));
    } catch (error) {
      if (!(error instanceof CDX.Validation.NotImplementedError)) throw error;
      console.log(`${file}: no schema for CycloneDX ${version}`);
      invalid++;
      continue;
    }
    if (errors === null) {
      console.log(`${file}: valid CycloneDX ${version}`);
    } else {
      console.log(`${file}: not valid CycloneDX ${version}:\n${JSON.stringify(errors, null, 2)}`);
      invalid++;
    }
  }
  process.exitCode = invalid === 0 ? 0 : 1;
}

main(process.argv.slice(2)).catch((error) => {
  console.log(String(error && error.stack || error));
  process.exitCode = 1;
});
