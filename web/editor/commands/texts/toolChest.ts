import { defineNamespace } from "../../../text/nested/define";

export const toolChest = defineNamespace(
  {
    tooltip: "도구 모음 (Tool Chest)",
    sections: { recent: "최근", myTools: "내 도구", symbols: "심볼" },
    armedSymbol: (name: string) => `심볼 선택됨: ${name} — 도면을 클릭해 배치`,
    armedTemplate: (name: string) => `도구 적용됨: ${name} — 도면에 그리면 저장된 스타일이 적용됩니다`,
    saved: "도구 모음에 저장되었습니다",
    saveAction: "도구로 저장",
  },
  {
    tooltip: "Tool chest",
    sections: { recent: "Recent", myTools: "My tools", symbols: "Symbols" },
    armedSymbol: (name) => `Symbol chosen: ${name} — click the drawing to place it`,
    armedTemplate: (name) => `Tool armed: ${name} — what you draw gets its saved style`,
    saved: "Saved to the tool chest",
    saveAction: "Save as tool",
  },
);
