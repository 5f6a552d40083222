// keeps the library buildable before any system source exists
