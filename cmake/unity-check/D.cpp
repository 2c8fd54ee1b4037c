// A file-local Helper that only Four reaches, so Four returns 4.
static int Helper() { return 4; }

int Four() { return Helper(); }
