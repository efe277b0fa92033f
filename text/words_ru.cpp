// The Russian words: the game's own language. The update check's question is the game's
// text of old and stays exactly as it is.
#include "text/words.h"

namespace quorvane {

// Works the same way as the English lookup, with Cyrillic literals. Each placeholder number means
// what the header gives for its word, but its place in the sentence follows Russian word order, so
// callers pass the same arguments to either table. For example, onlineNoAnswer puts {1} first:
// "{1} не отвечает."
std::string_view russianWord(Word word) {
    switch (word) {
    case Word::replayCaption:
        return "повтор {1}";
    case Word::replayEnded:
        return " (конец)";
    case Word::replayPaused:
        return " (пауза)";
    case Word::replayFast:
        // The same escape as in English gives " (4×)".
        return " (4\u00D7)";

    case Word::onlineWaiting:
        return "Ожидание соперника";
    case Word::onlineConnecting:
        return "Соединение";
    case Word::onlineGiveUp:
        // Appended with its leading space after onlineWaiting or onlineConnecting: "Соединение
        // (Esc — отмена)". Like the rematch, menu and host hints, it joins key and action with a
        // dash where the English uses a colon.
        return " (Esc — отмена)";
    case Word::onlineStalled:
        return "Ожидание соперника (Esc — выход)";
    case Word::onlineWaitingOn:
        // {1} follows a colon, so the filled place stands unchanged: listenEveryInterface filled
        // with "7777" gives "Ожидание соперника: все адреса, порт 7777."
        return "Ожидание соперника: {1}.";
    case Word::onlineWaitingTurnedAway:
        return "Ожидание соперника: {1}; игре другой версии отказано.";
    case Word::onlineConnectingTo:
        return "Соединение с {1}.";
    case Word::onlinePlayingAs:
        return "Игра по сети, вы — игрок {1}.";
    case Word::listenEveryInterface:
        return "все адреса, порт {1}";
    case Word::listenAt:
        return "{1}, порт {2}";

    case Word::onlineRematchKeys:
        return "R — реванш, S — реванш со сменой сторон, Enter — в меню";
    case Word::onlineSeries:
        // {1} is this machine's player's matches and {2} the other's: "2" and "1" give "Серия: вы
        // 2, соперник 1".
        return "Серия: вы {1}, соперник {2}";
    case Word::onlineYouAskKeep:
        return "Вы просите реванш; ждём соперника.";
    case Word::onlineYouAskSwap:
        return "Вы просите реванш со сменой сторон; ждём соперника.";
    case Word::onlinePeerAsksKeep:
        return "Соперник просит реванш.";
    case Word::onlinePeerAsksSwap:
        return "Соперник просит реванш со сменой сторон.";
    case Word::onlineHostDecides:
        return "Вы попросили разное: решает выбор того, кто создал игру.";
    case Word::onlineRematchRefused:
        return "Соперник отказался от реванша.";
    case Word::onlinePeerToMenu:
        return "Соперник вернулся в меню.";

    case Word::onlineWon:
        // The score is written as {2}:{3}: ("2", "3", "1") gives "Игрок 2 выиграл матч со счётом
        // 3:1.", from the same arguments as the English "3 rounds to 1".
        return "Игрок {1} выиграл матч со счётом {2}:{3}.";
    case Word::onlineGivenUp:
        return "Игрок {1} прервал матч.";
    case Word::onlinePeerLeft:
        return "Соперник покинул матч.";
    case Word::onlinePeerSilent:
        // Seconds are the abbreviation с after the number, which reads the same for any count:
        // "10" gives "От соперника ничего нет уже 10 с; матч остановлен."
        return "От соперника ничего нет уже {1} с; матч остановлен.";
    case Word::onlineConnectionLost:
        return "Связь с соперником потеряна; матч остановлен.";
    case Word::onlineDesync:
        return "Игры на двух машинах разошлись (не совпала проверка кадра {1}); матч "
               "остановлен.";
    case Word::onlineBadPeer:
        return "Соперник присылает пакеты, которые эта игра не может принять; матч "
               "остановлен.";
    case Word::onlineYouLeft:
        return "Вы покинули матч.";
    case Word::onlineNetworkNotStarted:
        return "Не удалось запустить сетевую библиотеку.";
    case Word::onlineCannotListen:
        // {1} goes in parentheses: "Не удаётся ждать соединения (все адреса, порт 7777): ...".
        return "Не удаётся ждать соединения ({1}): может быть, порт занят другой программой?";
    case Word::onlineIpv6:
        return "Адреса IPv6 не поддерживаются: сетевая библиотека (ENet 1.3.17) знает только "
               "IPv4.";
    case Word::onlineNoAddressFor:
        // Guillemets «» enclose the name, as in the pad notices below, where the English table
        // uses straight quotes.
        return "Для «{1}» не найден адрес IPv4.";
    case Word::onlineAddressMissing:
        return "Не указан адрес машины, к которой нужно подключиться.";
    case Word::onlineNoConnection:
        return "Не удалось открыть сетевое соединение.";
    case Word::onlineNoConnectionTo:
        return "Не удалось соединиться с {1}.";
    case Word::onlineLookupTooLong:
        return "Адрес {1} не удалось найти вовремя.";
    case Word::onlineVersions:
        // The same four parameters in the same order as in English: our version, our protocol, the
        // other's version, its protocol.
        return "У вас игра {1} (протокол {2}), у соперника — {3} (протокол {4}). Версии "
               "должны совпадать.";
    case Word::onlineHostBusy:
        return "В игре на {1} уже есть второй игрок.";
    case Word::onlineNotThisGame:
        return "Машина {1} отвечает не так, как эта игра.";
    case Word::onlineOtherVersion:
        // {1} is where and {2} this game's own version.
        return "Игра на {1} другой версии, чем эта ({2}).";
    case Word::onlineNoAnswer:
        return "{1} не отвечает.";
    case Word::onlinePeerSawDesync:
        return "Другая машина заметила, что игры разошлись; матч остановлен.";
    case Word::onlineBoxCaption:
        return "{1}: игра по сети";
    case Word::onlineMeasuring:
        return "Подключается соперник: проверка связи.";
    case Word::onlinePing:
        return "пинг {1} мс";
    case Word::onlinePingLoss:
        return "пинг {1} мс, потери {2}%";
    case Word::onlineQualityDetails:
        // Four numbers in the English order: "40", "6", "0", "66" give "отклик 40 мс, разброс 6
        // мс, потери 0%, задержка ввода 66 мс".
        return "отклик {1} мс, разброс {2} мс, потери {3}%, задержка ввода {4} мс";
    case Word::onlineDelayOverruled:
        // {1} is the host's delay and {2} the one set here: "66" and "50" give "действует задержка
        // ввода ведущего, 66 мс; заданная здесь (50 мс) не действует".
        return "действует задержка ввода ведущего, {1} мс; заданная здесь ({2} мс) не действует";

    case Word::soundBoxCaption:
        return "{1}: звук";
    case Word::soundNoDevice:
        return "Не удалось найти звуковое устройство: {1}";
    case Word::soundNoMixer:
        return "Не удалось загрузить звуковой микшер: {1}";
    case Word::soundCannotOpen:
        return "Не удалось открыть звуковое устройство: {1}";
    case Word::soundMissing:
        return "В программе нет звука {1}.";
    case Word::soundCannotRead:
        // {1} is the sound's name and {2} the reason, as in the English table.
        return "Не удалось прочитать звук {1}: {2}";
    case Word::soundCannotLoad:
        return "Не удалось загрузить звук {1}: {2}";
    case Word::soundGoesOn:
        return "Игра продолжится без звука.";

    case Word::noticeSoundOff:
        return "Звук выключен (M)";
    case Word::noticeSoundOn:
        return "Звук включён";
    case Word::noticePadPlays:
        // {1} is the pad's name in «» and {2} the player: "Геймпад «X» подключён: он играет за
        // игрока 2".
        return "Геймпад «{1}» подключён: он играет за игрока {2}";
    case Word::noticePadWaits:
        return "Геймпад «{1}» подключён и ждёт: геймпады есть у обоих игроков";
    case Word::noticePadUnplugged:
        return "Геймпад «{1}» отключён";
    case Word::noticeSettingsUnread:
        return "Файл настроек не прочитан; игра идёт с настройками по умолчанию";
    case Word::noticeSettingsUnreadLine:
        // {1} is the line number in the settings file.
        return "Файл настроек не прочитан (строка {1}); игра идёт с настройками по умолчанию";
    case Word::noticeSettingsValue:
        return "В файле настроек есть значение, которое игра не принимает (строка {1}); вместо "
               "него — значение по умолчанию";
    case Word::noticeReplayNotWritten:
        return "Повтор не удалось записать; игра идёт без записи";
    case Word::noticeReplayUnreadable:
        return "Этот повтор нельзя показать: файл повреждён или не читается";
    case Word::noticeUpdate:
        return "Вышла новая версия: {1}";

    case Word::onlinePageTitle:
        return "Игра по сети";
    case Word::onlinePageHost:
        return "Создать игру";
    case Word::onlinePageHostHint:
        return "Ждать игрока на порту {1}";
    case Word::onlinePageJoin:
        return "Войти в игру по коду или адресу:";
    case Word::onlinePageJoinHint:
        return "Введите код для входа или адрес";
    case Word::onlinePageBadAddress:
        return "Это не адрес. Введите IPv4-адрес или имя хоста, если нужно — с :порт";
    case Word::onlinePageBadCode:
        return "В коде ошибка: сверьте его с экраном создателя игры";
    case Word::onlinePageGames:
        return "Игры в этой сети:";
    case Word::onlinePageNoGames:
        return "В этой сети игр не найдено";
    case Word::onlinePageKeys:
        return "Enter — выбрать, Esc — назад";

    case Word::hostWaiting:
        return "Ожидание игрока";
    case Word::hostJoining:
        return "Игрок подключается…";
    case Word::hostRouterOpening:
        // {1} is the port: "7777" gives "Просим роутер открыть UDP-порт 7777…".
        return "Просим роутер открыть UDP-порт {1}…";
    case Word::hostJoinCode:
        return "Код для входа: {1}";
    case Word::hostInternetAddress:
        // {1} arrives already joined as address:port, and {2} is the protocol the port was
        // forwarded by.
        return "Адрес в интернете: {1} (роутер пробросил порт по {2})";
    case Word::hostRouterNoAnswer:
        return "Роутер не ответил на просьбу открыть порт.";
    case Word::hostRouterRefused:
        return "Роутер отказался открыть порт.";
    case Word::hostRouterNoPublicAddress:
        return "У роутера нет своего адреса в интернете (перед ним стоит другой роутер).";
    case Word::hostRouterAdvice:
        // Follows one of the three router failures; {1} is the port to forward by hand.
        return "Пробросьте UDP-порт {1} на этот компьютер в настройках роутера или играйте через "
               "VPN.";
    case Word::hostLocalAddresses:
        return "В этой сети:";
    case Word::hostLocalJoin:
        return "Игроки из этой сети могут подключиться по адресу:";
    case Word::hostCancel:
        return "Esc — отмена";

    case Word::roundNextCaption:
        return "Enter — следующий раунд";
    case Word::resultPlayerWins:
        return "Игрок {1} выиграл матч";
    case Word::resultComputerWins:
        return "Компьютер выиграл матч";
    case Word::resultScore:
        // {1} is the whole score with its colon: "3:1" gives "Счёт 3:1". resultTime takes m:ss.
        return "Счёт {1}";
    case Word::resultTime:
        return "Время матча {1}";
    case Word::resultKeys:
        return "Enter — в меню, R — реванш";

    case Word::menuComputerLevel:
        return "уровень: {1}";
    case Word::menuLevelEasy:
        return "лёгкий";
    case Word::menuLevelNormal:
        return "средний";
    case Word::menuLevelHard:
        // The menu's hard level reads "сильный", while levelHard and replaysComputerHard read
        // "сложный". They are separate entries, so each is worded on its own.
        return "сильный";
    case Word::helpCaptionControls:
        // Each help caption's arrow points to the other page.
        return "Помощь — → все клавиши";
    case Word::helpCaptionAllKeys:
        return "Помощь — ← управление";
    case Word::helpAllKeysTitle:
        return "Все клавиши";
    case Word::helpPlayerKeys:
        // {1} is the player and {2} the list of that player's keys, of which a filled helpKeyBomb,
        // such as "бомба Space", is one item.
        return "Игрок {1}: {2}";
    case Word::helpKeyBomb:
        return "бомба {1}";
    case Word::helpPadRun:
        return "Геймпад: крестовина — бег, A/B — бомба";
    case Word::helpPadButtons:
        return "Геймпад: Start — как Enter, Back — как Esc";
    case Word::helpEsc:
        return "Esc — пауза в бою, иначе назад";
    case Word::helpEnter:
        return "Enter — выбор, следующий раунд";
    case Word::helpF10:
        return "F10 на паузе — выход в меню";
    case Word::helpFullscreen:
        return "F11, Alt+Enter — во весь экран";
    case Word::helpMute:
        return "M — выключить/включить звук";
    case Word::helpRematch:
        return "R после матча — реванш";
    case Word::helpComputer:
        return "«КОМПЬЮТЕР» в меню: ◄ ► — уровень";
    case Word::helpPageBack:
        return "← управление      Esc — в меню";
    case Word::replaysTitle:
        return "Повторы";
    case Word::replaysNone:
        return "Повторов пока нет";
    case Word::replaysPlayer:
        return "Игрок {1}";
    case Word::replaysPad:
        return "Геймпад {1}";
    case Word::replaysComputer:
        return "Компьютер";
    case Word::replaysComputerEasy:
        return "Компьютер (лёгкий)";
    case Word::replaysComputerNormal:
        return "Компьютер (средний)";
    case Word::replaysComputerHard:
        return "Компьютер (сложный)";
    case Word::replaysYou:
        return "Вы";
    case Word::replaysOnlineOpponent:
        return "Соперник по сети";
    case Word::replaysOnlinePlayer:
        return "Игрок по сети";
    case Word::replaysUnknownSide:
        return "Неизвестно";
    case Word::replaysCutShort:
        return "прерван";
    case Word::replaysBroken:
        return "Файл повреждён, его не посмотреть";
    case Word::replaysLength:
        // {1} is m:ss: "4:30" gives "4:30 мин".
        return "{1} мин";
    case Word::replaysKeys:
        return "Enter: смотреть  Del/←: удалить  Esc: назад";
    case Word::replaysDeleteQuestion:
        return "Удалить этот повтор?";
    case Word::replaysDeleteFailed:
        return "Повтор не удалось удалить";
    case Word::watchPaused:
        return "Пауза: Пробел — дальше, N — следующий раунд";
    case Word::watchFast:
        return "Быстро: 4\u00D7";
    case Word::watchEnded:
        return "Конец повтора — Esc для выхода";
    case Word::optionsTitle:
        return "Настройки";
    case Word::languageName:
        return "Русский";
    case Word::optionsLanguage:
        return "Язык";
    case Word::optionsComputerLevel:
        return "Уровень компьютера";
    case Word::levelEasy:
        return "лёгкий";
    case Word::levelNormal:
        return "средний";
    case Word::levelHard:
        return "сложный";
    case Word::optionsPlayerKey:
        return "Игрок {1}: {2}";
    case Word::controlUp:
        return "вверх";
    case Word::controlDown:
        return "вниз";
    case Word::controlLeft:
        return "влево";
    case Word::controlRight:
        return "вправо";
    case Word::controlBomb:
        return "бомба";
    case Word::optionsPad:
        return "Геймпад игрока {1}";
    case Word::padInOrder:
        return "по подключению";
    case Word::padAbsent:
        return "{1} (не подключён)";
    case Word::optionsVolume:
        return "Громкость";
    case Word::optionsSound:
        return "Звук";
    case Word::valueOn:
        return "вкл.";
    case Word::valueOff:
        return "выкл.";
    case Word::optionsScale:
        return "Масштаб окна";
    case Word::optionsFullscreen:
        return "Во весь экран";
    case Word::optionsFit:
        return "Размер картинки";
    case Word::fitSharp:
        return "заполнить экран";
    case Word::fitWhole:
        return "целый масштаб";
    case Word::optionsInputDelay:
        return "Задержка ввода в сети";
    case Word::valueMilliseconds:
        // {1} is a number of milliseconds: "66" gives "66 мс".
        return "{1} мс";
    case Word::valueAutomatic:
        return "авто";
    case Word::optionsUpdateCheck:
        return "Проверять обновления";
    case Word::optionsReplaysKept:
        return "Хранимые повторы";
    case Word::optionsReplaysNone:
        return "нет, без записи";
    case Word::optionsHintKey:
        return "Enter — новая клавиша   Esc — назад";
    case Word::optionsHintValue:
        return "\u2190\u2192 — изменить   Esc — назад";
    case Word::rebindPrompt:
        return "Новая клавиша для игрока {1}: {2}";
    case Word::rebindCancel:
        return "Esc — отмена";
    case Word::keyRefusedPauses:
        return "{1} ставит игру на паузу";
    case Word::keyRefusedChooses:
        return "{1} выбирает в меню";
    case Word::keyRefusedLeaves:
        return "{1} завершает бой на паузе";
    case Word::keyRefusedFullscreen:
        return "{1} переключает полноэкранный режим";
    case Word::keyRefusedMutes:
        return "{1} выключает и включает звук";
    case Word::keyRefusedMenu:
        return "{1} выбирает в меню: игроку 1 её дать нельзя";
    case Word::keyRefusedTaken:
        // {1} is the key's name, {2} the player and {3} a control word from this table: "Space",
        // "2", "бомба" give "Space уже занята: игрок 2, бомба". The words занята here and её in
        // keyRefusedMenu are feminine forms that fit the noun клавиша.
        return "{1} уже занята: игрок {2}, {3}";
    case Word::keyRefusedUnnamed:
        return "У этой клавиши нет имени, которое можно сохранить в настройках";

    case Word::updateQuestion:
        // The \n breaks the question over two lines in the box; {1} is the page's version.
        return "Текущая актуальная версия {1}.\nПерейти к странице загрузки новой версии?";
    case Word::updateCaption:
        return "Подтверждение";
    case Word::yes:
        return "Да";
    case Word::no:
        return "Нет";
    case Word::ok:
        return "ОК";
    case Word::spectatorHostBusy:
        return "У игры на {1} нет мест для зрителей.";
    case Word::spectatorVersions:
        // Same order as onlineVersions, with the host's version and protocol in third and fourth
        // place.
        return "У вас игра {1} (протокол {2}), у хозяина — {3} (протокол {4}). Версии "
               "должны совпадать.";
    case Word::spectatorHostLeft:
        return "Хозяин закрыл игру.";
    case Word::spectatorHostSilent:
        // {1} is seconds, abbreviated с as in onlinePeerSilent.
        return "От хозяина ничего нет уже {1} с.";
    case Word::spectatorConnectionLost:
        return "Связь с хозяином потеряна.";
    case Word::spectatorBadHost:
        return "Хозяин шлёт то, что игра не принимает; просмотр остановлен.";
    case Word::watchCalling:
        return "Вызов {1} для просмотра";
    case Word::watchWaitingForMatch:
        return "Просмотр {1}: ждём матча";
    case Word::watchWatching:
        // {1} is where, {2} the match's number and {3} the seconds behind. With "3" and "2" for
        // the last two, the caption ends "· матч 3 · отставание 2 с".
        return "Просмотр {1} · матч {2} · отставание {3} с";
    case Word::watchLeaveKey:
        // The leading comma and space are there because it is appended to a watch caption.
        return ", Esc — выход";
    case Word::watchBand:
        return "Ждём матча хозяина игры · Esc — выход";
    case Word::watchNumbers:
        // "1200", "1260", "2" give "Показан кадр 1200 из 1260 · отставание 2 с".
        return "Показан кадр {1} из {2} · отставание {3} с";
    case Word::watchSeriesOver:
        return "Просмотренные игры окончены.";
    case Word::onlinePageWatchKeys:
        return "Tab в поле, W на игре: смотреть";
    case Word::hostSpectators:
        // The count stands after a colon: "3" gives "Смотрят: 3".
        return "Смотрят: {1}";
    case Word::onlinePageRoundTrip:
        return "{1} мс";
    case Word::onlinePageRecent:
        return "Недавние игры:";
    case Word::onlinePageRecentKeys:
        return "Enter — войти, Del — забыть, Esc — назад";
    case Word::onlineJoiningLink:
        // {1} is the round trip and {2} the loss in percent, worded like the start of
        // onlineQualityDetails: "48" and "0" give "отклик 48 мс, потери 0%".
        return "отклик {1} мс, потери {2}%";
    }
    // Reached only by a value that matches none of the cases. The empty view fills to an empty
    // string, the same fallback as in the English table.
    return {};
}

} // namespace quorvane
