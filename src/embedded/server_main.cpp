// The embedded server library: the OCI functions are exported from the sources of
// this folder, pulled in whole from zelvar_embedded_impl.
