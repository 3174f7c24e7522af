// Families of the material-catalogue flat dictionary (the `cat_` keys), one line each.
export {};
