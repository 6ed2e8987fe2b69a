// The nine files the benchmark carries inside itself.
#pragma once

namespace bench {

// Registers the nine files of assets/nGFX with the platform's registry of embedded
// files, under "nGFX/<file name>", in this order: mother.helmet.png, part.png,
// testa.png, aliensc1.5.png, saucer.5.png, alienshots.5.png, alienMGUN.5.png,
// atlone.png, atlone.atl. Afterwards each opens as "incbin::nGFX/<file name>".
// Registering again is harmless (the same views are stored again).
void RegisterEmbeddedFiles();

}  // namespace bench
