// Validates CycloneDX JSON SBOMs against the official CycloneDX JSON schema of their spec version (strict), with
// the validator of the CycloneDX JavaScript library: node validate.js <file.cdx.json>...
// Exits 0 when every file is valid, 1 naming the errors otherwise.
'use strict';
const fs = require('fs');
const CDX = require('@cyclonedx/cyclonedx-library');

async function main(files) {
  let invalid = 0;
  for (const file of files) {
    const bom = JSON.parse(fs.readFileSync(file, 'utf8'));
    const version = CDX.Spec.Version[`v${String(bom.specVersion).replace('.', 'dot')}`];
    if (version === undefined) {
      console.log(`${file}: no schema for specVersion ${bom.specVersion}`);
      invalid++;
      continue;
    }
    const errors = await new CDX.Validation.JsonStrictValidator(version).validate(JSON.stringify(bom));
    if (errors === null) {
      console.log(`${file}: valid CycloneDX ${bom.specVersion}`);
    } else {
      console.log(`${file}: not valid CycloneDX ${bom.specVersion}:\n${JSON.stringify(errors, null, 2)}`);
      invalid++;
    }
  }
  process.exitCode = invalid === 0 ? 0 : 1;
}

main(process.argv.slice(2)).catch((error) => {
  console.log(String(error && error.stack || error));
  process.exitCode = 1;
});
