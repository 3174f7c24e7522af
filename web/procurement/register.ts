// The catalogue page answers "/catalog", the supplier quote page "/quote/<token>".
import { ROUTE_PAGES } from "../core/router/route-pages";
import { MaterialsCatalogPage } from "./catalog/MaterialsCatalogPage";
import { ExternalQuotePage } from "./quote/ExternalQuotePage";

ROUTE_PAGES.catalog = MaterialsCatalogPage;
ROUTE_PAGES.quote = ExternalQuotePage;
