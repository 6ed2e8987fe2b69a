// Packs every PNG under a folder with the npm packer free-tex-packer-core, for the
// side-by-side measurement of scripts/compare_npm_packer, and prints one line of JSON:
// {"method", "pages", "area", "ms"} where area sums the sheets' width x height and ms
// is the packing alone (the files read before the clock starts, nothing written).
//
//   node npm_packer.js FOLDER METHOD PADDING pow2|tight MAX_SIZE
// The module is found through NODE_PATH (the script that runs this installs it).
"use strict";
const fs = require("fs");
const path = require("path");
const { packAsync } = require("free-tex-packer-core");

function pictures(root) {
    const found = [];
    const walk = (folder) => {
        for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) walk(full);
            else if (/\.png$/i.test(entry.name)) found.push(full);
        }
    };
    walk(root);
    return found.sort();
}

async function main() {
    const [root, method, padding, size, maxSize] = process.argv.slice(2);
    const images = pictures(root).map((file) => ({ path: path.relative(root, file), contents: fs.readFileSync(file) }));
    const options = {
        textureName: "sheet",
        width: Number(maxSize),
        height: Number(maxSize),
        fixedSize: false,
        powerOfTwo: size === "pow2",
        padding: Number(padding),
        allowRotation: false,
        detectIdentical: true,
        allowTrim: true,
        trimMode: "trim",
        exporter: "JsonHash",
        removeFileExtension: true,
        prependFolderName: true,
        packer: "MaxRectsPacker",
        packerMethod: method,
    };
    const start = process.hrtime.bigint();
    const files = await packAsync(images, options);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    let pages = 0;
    let area = 0;
    for (const file of files) {
        if (!file.name.endsWith(".json")) continue;
        const size = JSON.parse(file.buffer.toString()).meta.size;
        pages += 1;
        area += size.w * size.h;
    }
    console.log(JSON.stringify({ method, pages, area, ms: Math.round(ms) }));
}

main().catch((error) => {
    console.error("npm_packer.js: " + (error && error.message ? error.message : error));
    process.exit(2);
});
