// What the page carries inside itself: nothing, on a site, where it fetches the driver file. The
// page in one file is built with a module of its own in this one's place, which holds the driver
// file's bytes.
export const kEmbedded = null;
