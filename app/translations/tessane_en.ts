<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>PlugInForm</name>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>About(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
</context>
<context>
    <name>TTessaneForm</name>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>環境設定(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>文字コード(&amp;K)</source>
        <translation>&amp;Character Encoding</translation>
    </message>
    <message>
        <source>表示言語(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを開く(&amp;O)...</source>
        <translation>&amp;Open File...</translation>
    </message>
    <message>
        <source>ファイルを開く</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを上書き保存(&amp;S)</source>
        <translation>&amp;Save File</translation>
    </message>
    <message>
        <source>上書き保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙに名前をつけて保存(&amp;A)...</source>
        <translation>Save File &amp;As...</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを閉じる(&amp;C)</source>
        <translation>&amp;Close File</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄﾌｧｲﾙを読み込む(&amp;T)...</source>
        <translation>Load &amp;Text File...</translation>
    </message>
    <message>
        <source>テキストを読み込む</source>
        <translation>Load Text File</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>すべて選択</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>ﾃﾝﾌﾟﾚｰﾄを挿入(S)</source>
        <translation>Insert Template</translation>
    </message>
    <message>
        <source>ﾃﾝﾌﾟﾚｰﾄを挿入</source>
        <translation>Insert Template</translation>
    </message>
    <message>
        <source>右端で折り返す(&amp;W)</source>
        <translation>&amp;Wrap at Right Edge</translation>
    </message>
    <message>
        <source>ﾊﾞｯｸｱｯﾌﾟを作成(&amp;B)</source>
        <translation>Make &amp;Backup</translation>
    </message>
    <message>
        <source>拡張子で判断しない(&amp;E)</source>
        <translation>Ignore File &amp;Extension</translation>
    </message>
    <message>
        <source>自動判別(&amp;A)</source>
        <translation>&amp;Automatic</translation>
    </message>
    <message>
        <source>Shift-JIS(&amp;S)</source>
        <translation>&amp;Shift-JIS</translation>
    </message>
    <message>
        <source>UTF-8(&amp;U)</source>
        <translation>&amp;UTF-8</translation>
    </message>
    <message>
        <source>ロケールに従う(&amp;A)</source>
        <translation>&amp;Automatic (System Locale)</translation>
    </message>
    <message>
        <source>作者名の設定(&amp;A)...</source>
        <translation>Set &amp;Author Name...</translation>
    </message>
    <message>
        <source>ﾌﾟﾗｸﾞｲﾝ情報(&amp;P)...</source>
        <translation>&amp;Plug-In Information...</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Tessane...</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Tessane</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄﾌｧｲﾙを読み込む</source>
        <translation>Load Text File</translation>
    </message>
</context>
</TS>
