// Families of the material-catalogue flat dictionary (the `cat_` keys), one line each.
export { default as cat } from "./catalog/cat.json";
