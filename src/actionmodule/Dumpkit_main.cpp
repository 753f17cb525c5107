// Dumpkit: the export/import action module. Its exports live in the actionmodule folder.
