/**
 * Bounded readers of ELF and PE library headers, shared by the loading of the product's libraries and the
 * diagnosis. Not exported: nothing here is part of the module's API.
 */
package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;
