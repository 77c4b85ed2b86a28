// placeholder
mergeInto(LibraryManager.library, {});
