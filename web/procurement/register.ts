// The catalogue page answers "/catalog", the supplier quote page "/quote/<token>"; material
// pins in the editor search, match suppliers and request quotes through procurement.
import { supabase } from "../core/backend/client";
import { ROUTE_PAGES } from "../core/router/route-pages";
import { MATERIAL_PIN_SERVICES } from "../markups/materialPin/services";
import { MaterialsCatalogPage } from "./catalog/MaterialsCatalogPage";
import { offerHit } from "./catalog/offers";
import { searchMaterialPrices } from "./catalog/search";
import { findReadableSuppliers } from "./catalog/service";
import { ExternalQuotePage } from "./quote/ExternalQuotePage";
import { createRfq } from "./rfq/service";

ROUTE_PAGES.catalog = MaterialsCatalogPage;
ROUTE_PAGES.quote = ExternalQuotePage;

MATERIAL_PIN_SERVICES.current = {
  searchOffers: async (query) => (await searchMaterialPrices(supabase, { search: query })).map(offerHit),
  findSuppliers: async (name) =>
    (await findReadableSuppliers(supabase, name)).map((s) => ({ name: s.name, contactPerson: s.contact_person, phone: s.phone, email: s.email })),
  createRfq: (projectId, draft) => createRfq(supabase, projectId, draft),
};
