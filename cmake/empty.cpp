// Placeholder so that a layer without sources still forms an object library.
