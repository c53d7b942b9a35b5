"""Every caption the game shows as a picture, in the three languages, and its style.

style: "heading" (large text, outlined), "button" (a pill button with its label),
"text" (wrapped dark body text), "tab1"/"tab2" (tab, unselected/selected).
colour: the button's fill for "button" styles.
"""

LANGS = ("en", "kr", "jp")

GREEN, BLUE, ORANGE, GREY, GOLD, PINK = "#3DBE6C", "#3C8CE7", "#FF9A3C", "#9AA3AE", "#F5B82E", "#F2668B"

CAPTIONS = {
    # prefix: (style, colour, {lang: text})
    "title_": ("title", None, {"en": "Color by Number", "kr": "숫자 색칠 놀이", "jp": "ナンバーぬりえ"}),
    "pause_": ("heading", None, {"en": "Paused", "kr": "일시 정지", "jp": "一時停止"}),
    "clear_": ("heading", None, {"en": "Complete!", "kr": "완성!", "jp": "完成！"}),
    "exit the game_": ("heading", None, {"en": "Exit the game?", "kr": "게임을 종료할까요?",
                                         "jp": "ゲームを終了しますか？"}),
    "review01_": ("heading", None, {"en": "Enjoying Tessera?", "kr": "테세라 재미있나요?",
                                    "jp": "テッセラは楽しい？"}),
    "review02_": ("text", None, {"en": "Please rate us in the store.\nIt helps a lot!",
                                 "kr": "스토어에서 별점을 남겨 주세요.\n큰 힘이 돼요!",
                                 "jp": "ストアで評価してください。\nとても励みになります！"}),
    "magicpencil_": ("heading", None, {"en": "Magic Pen", "kr": "마법 펜", "jp": "マジックペン"}),
    "magicbrush_": ("heading", None, {"en": "Bomb", "kr": "폭탄", "jp": "ボム"}),
    "magicspray_": ("heading", None, {"en": "Spray", "kr": "스프레이", "jp": "スプレー"}),
    "magicpencil_howto_": ("text", None, {
        "en": "For 30 seconds, every cell\nyou tap gets its right colour.",
        "kr": "30초 동안 누르는 칸이\n바로 정답 색으로 칠해져요.",
        "jp": "30秒間、タップしたマスが\n正しい色になります。"}),
    "magicbrush_howto_": ("text", None, {
        "en": "Tap once to paint every\ncell around that spot.",
        "kr": "한 번 누르면 그 주변 칸이\n모두 칠해져요.",
        "jp": "タップした場所のまわりを\nいっきにぬります。"}),
    "magicspray_howto_": ("text", None, {
        "en": "Paints every cell of the chosen\ncolour. 1 gold per cell.",
        "kr": "고른 색의 칸을 모두 칠해요.\n한 칸에 1골드.",
        "jp": "選んだ色のマスをぜんぶぬります。\n1マス1ゴールド。"}),
    "gold_": ("heading", None, {"en": "Gold", "kr": "골드", "jp": "ゴールド"}),
    "home_": ("button", BLUE, {"en": "Home", "kr": "홈", "jp": "ホーム"}),
    "continue_": ("button", GREEN, {"en": "Continue", "kr": "계속하기", "jp": "つづける"}),
    "renew_": ("button", ORANGE, {"en": "Restart", "kr": "다시 하기", "jp": "やり直す"}),
    "next_": ("button", GREEN, {"en": "Next", "kr": "다음", "jp": "つぎへ"}),
    "cancel_": ("button", GREY, {"en": "Cancel", "kr": "취소", "jp": "キャンセル"}),
    "yes_": ("button", GREEN, {"en": "Yes", "kr": "예", "jp": "はい"}),
    "no_": ("button", GREY, {"en": "No", "kr": "아니요", "jp": "いいえ"}),
    "shop_": ("button", GOLD, {"en": "Shop", "kr": "상점", "jp": "ショップ"}),
    "watch_": ("button", PINK, {"en": "Watch video", "kr": "영상 보기", "jp": "動画を見る"}),
    "watchad_": ("button", PINK, {"en": "Ad +50", "kr": "광고 +50", "jp": "広告 +50"}),
    "free_": ("heading", None, {"en": "Free gold", "kr": "무료 골드", "jp": "無料ゴールド"}),
    "moregame_": ("button", BLUE, {"en": "More games", "kr": "다른 게임", "jp": "ほかのゲーム"}),
    "moregame2_": ("corner", BLUE, {"en": "MORE", "kr": "더보기", "jp": "もっと"}),
    "small1_": ("tab1", None, {"en": "Small", "kr": "작은 그림", "jp": "小さい絵"}),
    "small2_": ("tab2", None, {"en": "Small", "kr": "작은 그림", "jp": "小さい絵"}),
    "middle1_": ("tab1", None, {"en": "Medium", "kr": "중간 그림", "jp": "ふつうの絵"}),
    "middle2_": ("tab2", None, {"en": "Medium", "kr": "중간 그림", "jp": "ふつうの絵"}),
    "large1_": ("tab1", None, {"en": "Large", "kr": "큰 그림", "jp": "大きい絵"}),
    "large2_": ("tab2", None, {"en": "Large", "kr": "큰 그림", "jp": "大きい絵"}),
}

# How-to page texts (textures howtotext0N_<lang>).
HOWTO = {
    1: {"en": "Pick a colour below,\nthen tap the cells with its number.",
        "kr": "아래에서 색을 고르고\n같은 번호 칸을 누르세요.",
        "jp": "下で色を選んで、\n同じ番号のマスをタップ。"},
    2: {"en": "Hold still, then drag\nto paint many cells at once.",
        "kr": "잠깐 누른 채 움직이면\n여러 칸을 한 번에 칠해요.",
        "jp": "少し押したままなぞると\nまとめてぬれます。"},
    3: {"en": "Pinch to zoom, drag with two fingers.\nItems help with big pictures!",
        "kr": "두 손가락으로 확대하고 움직여요.\n아이템으로 큰 그림도 쉽게!",
        "jp": "2本指でズームと移動。\nアイテムで大きな絵もかんたん！"},
}

# The how-to texts of the linux profile (howtotext0N_linux_<lang>): the mouse and keys the desktop
# game has; the keys without a mouse are listed under the pages at run time.
HOWTO_LINUX = {
    1: {"en": "Pick a colour below (or press its digit key),\nthen click the cells with its number.",
        "kr": "아래에서 색을 고르고 (숫자 키로도 돼요)\n같은 번호 칸을 클릭하세요.",
        "jp": "下で色を選んで（数字キーでも）、\n同じ番号のマスをクリック。"},
    2: {"en": "Hold the mouse button still, then drag\nto paint many cells at once.",
        "kr": "마우스 버튼을 잠깐 누른 채 끌면\n여러 칸을 한 번에 칠해요.",
        "jp": "マウスのボタンを少し押したまま動かすと\nまとめてぬれます。"},
    3: {"en": "Wheel to zoom, a quick drag to move.\nHome shows it all, Escape pauses.",
        "kr": "휠로 확대하고 빠르게 끌어서 움직여요.\nHome은 전체 보기, Esc는 일시 정지.",
        "jp": "ホイールでズーム、すばやくドラッグで移動。\nHomeで全体、Escで一時停止。"},
}

# Words the runtime labels may show besides digits and ASCII.
EXTRA_TEXT = "골드 포인트 적립 로그인 확인 닫기 ゴールド ポイント 確認 閉じる 점 ( ) / + −"

# Captions drawn as text at run time (game/services/localised.h tables), Korean and Japanese:
# the points notice, the house adverts and banner, the cross-promotion screen, the points panel.
RUNTIME_TEXT = [
    "리워드 포인트를 받았어요!", "リワードポイントをゲット！",
    "오늘의 적립 한도에 도달했어요", "今日の上限に達しました",
    "이 게임의 적립 한도에 도달했어요", "このゲームの上限に達しました",
    "오늘의 적립 한도에 도달해서\n이번에는 포인트가 없어요", "今日の上限に達したため、\n今回はポイントがありません",
    "이 게임의 적립 한도에 도달해서\n이번에는 포인트가 없어요", "このゲームの上限に達したため、\n今回はポイントがありません",
    "자체 광고", "自社広告", "광고", "広告",
    "초 후 보상을 받아요", "あと 秒で報酬がもらえます", "초 후 닫을 수 있어요", "あと 秒で閉じられます",
    "보상을 받았어요", "報酬をゲットしました",
    "다른 게임", "ほかのゲーム", "인기", "人気",
    "리워드브릿지", "リワードブリッジ", "열기", "ひらく",
]

# The finish, export, own pictures, colour symbols and night mode captions, Korean and Japanese.
STUDIO_TEXT = [
    "다시 보기", "リプレイ", "내보내기", "書き出す",
    "내보내는 중… ", "書き出し中… ", "저장한 곳: ", "保存先: ", "내보내지 못했어요: ", "書き出せませんでした: ",
    "내 그림을 목록에 넣었어요", "マイ作品をリストに入れました",
    "PNG나 JPEG 그림만 넣을 수 있어요", "PNGかJPEGの画像だけ使えます",
    "그림 파일이 손상되었어요", "画像ファイルが壊れています", "그림이 너무 커요", "画像が大きすぎます",
    "그림이 모두 투명해요", "画像がすべて透明です", "그림에 색이 하나뿐이에요", "画像の色がひとつだけです",
    "파일을 읽을 수 없어요", "ファイルを読めません", "내 그림을 저장하지 못했어요", "マイ作品を保存できませんでした",
    "삭제", "削除", "한 번 더 누르면 삭제", "もう一度で削除", "내 그림", "マイ",
    "색 기호 켜짐", "色の記号オン", "색 기호 꺼짐", "色の記号オフ",
    "새 그림", "新しい絵", "이어서 칠하기", "続きをぬる",
]

# The title's search when nothing matches (game/title/stage_manager.cpp), Korean and Japanese.
SEARCH_TEXT = [
    "맞는 그림이 없어요", "合う絵がありません", "다른 크기에도 없어요", "ほかの大きさにもありません",
    "작은 그림", "중간 그림", "큰 그림", "小さい絵", "ふつうの絵", "大きい絵", "검색", "さがす",
    "진행: 전체", "칠하는 중", "시작 전", "완성", "ぬり: すべて", "ぬりかけ", "まだ", "完成",
]


# The language control and the keys and controller buttons the how-to lists
# (game/services/language.cpp, game/services/controls_help.cpp), Korean and Japanese.
INPUT_TEXT = [
    "언어", "言語", "시스템", "システム", "한국어", "日本語", "한", "日",
    "방향키: 커서 이동 · Enter: 칠하기 (누른 채 이동하면 줄로)",
    "Space: 칸 찾기 · Tab, PgUp / PgDn: 다음 색 · 1-9, 0: 색 고르기",
    "Shift + 방향키: 화면 이동 · + −: 확대 · Home: 전체 · P, Esc: 일시 정지",
    "M 마법 펜 · B 폭탄 · S 스프레이 · E 지우개",
    "矢印キー: カーソル移動 · Enter: ぬる（押したまま動かすと線）",
    "Space: マスを探す · Tab、PgUp / PgDn: 次の色 · 1-9、0: 色を選ぶ",
    "Shift + 矢印: 画面移動 · + −: ズーム · Home: 全体 · P、Esc: 一時停止",
    "M マジックペン · B ボム · S スプレー · E 消しゴム",
    "컨트롤러: 십자 버튼, 왼쪽 스틱으로 커서 이동",
    "A: 칠하기 (누른 채 이동하면 줄로) · X: 칸 찾기",
    "LB / RB: 색 · LT / RT: 확대 · 오른쪽 스틱: 화면 이동",
    "B: 뒤로 · Start: 일시 정지",
    "コントローラー: 十字ボタン、左スティックでカーソル移動",
    "A: ぬる（押したまま動かすと線）· X: マスを探す",
    "LB / RB: 色 · LT / RT: ズーム · 右スティック: 画面移動",
    "B: 戻る · Start: 一時停止",
    "Ctrl+Z 되돌리기 · Ctrl+Y 다시", "Y: 되돌리기 · Back: 다시", "Ctrl+Z もどす · Ctrl+Y やり直し", "Y: もどす · Back: やり直し",
]

# The restart question (game/play/confirm_panel.cpp), the time painted (game/play/paint_clock.cpp) and
# the statistics (game/title/stats_panel.cpp), Korean and Japanese.
QUESTION_TEXT = [
    "이 그림을 처음부터 다시 시작할까요?", "칠한 내용이 사라져요.",
    "この絵をはじめからやり直しますか？", "ぬった絵は消えます。",
    "칠한 시간", "ぬった時間",
    "나의 기록", "きろく", "작은 그림 완성", "중간 그림 완성", "큰 그림 완성", "小さい絵 完成", "ふつうの絵 完成", "大きい絵 完成",
    "칠한 칸", "ぬったマス", "가장 긴 연속 기록", "いちばん長く続けた日数", "일", "日",
    "기록 저장", "きろくを保存", "기록 파일을 목록에 넣으면 기록에 더해요", "きろくファイルをリストに入れると合わせます",
    "파일을 저장하지 못했어요", "ファイルを保存できませんでした", "기록을 더했어요", "きろくを合わせました",
    "이 파일은 읽을 수 없어요", "このファイルは読めません",
]


def all_text():
    parts = [EXTRA_TEXT] + RUNTIME_TEXT + STUDIO_TEXT + SEARCH_TEXT + INPUT_TEXT + QUESTION_TEXT
    for _, _, t in CAPTIONS.values():
        parts.extend(t.values())
    for t in HOWTO.values():
        parts.extend(t.values())
    for t in HOWTO_LINUX.values():
        parts.extend(t.values())
    return "".join(parts)
