// What a material pin needs from procurement (catalogue search, supplier directory, quote
// requests), filled in at start-up by the procurement feature, which this layer may not import.
import type { MaterialRfqDraft, SupplierContact } from "./material";

/** One price search result as the pin shows and assigns it. */
export interface MaterialOfferHit {
  name: string;
  price?: number;
  unit?: string;
  supplierName?: string;
  prdctIdntNo?: string;
}

export interface MaterialPinServices {
  searchOffers(query: string): Promise<MaterialOfferHit[]>;
  /** Directory suppliers whose name contains the text. */
  findSuppliers(name: string): Promise<SupplierContact[]>;
  createRfq(projectId: string, draft: MaterialRfqDraft): Promise<unknown>;
}

export const MATERIAL_PIN_SERVICES: { current: MaterialPinServices | null } = { current: null };
