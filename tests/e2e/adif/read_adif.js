// Reads an ADIF (.adi) file with adif-parser-ts and prints its header and records as JSON, for
// the end-to-end test of the QSO log. The bytes are read one to a character, so that a byte
// outside ASCII shows as itself.
"use strict";
const fs = require("fs");
const { AdifParser } = require("adif-parser-ts");

const text = fs.readFileSync(process.argv[2], "latin1");
process.stdout.write(JSON.stringify(AdifParser.parseAdi(text)));
